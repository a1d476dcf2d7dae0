/*
 * Holds editors to a width by undoing changes that go past it. Each limit call ends in a Limiter,
 * a child of its editor, which compares the text after every textChanged with the last one it
 * accepted. rowWidthError applies the same count to grid rows, which are checked as a whole and
 * not while typing.
 */
#include "desk/kit/TextLimit.h"

#include "core/bll/BllText.h"
#include "core/db/BaseSchema.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace
{

// Property under which the editor carries its width; the Limiter writes it and widthOf reads it.
const char kWidth[] = "textLimitWidth";

/// Watches one editor: keeps the last text that fits and puts it back
/// when a change would go past the width.
template <typename Edit> class Limiter : public QObject
{
public:
    // The editor owns the limiter. Its present text is accepted as it stands, even when longer
    // than the width.
    Limiter(Edit* edit, int width, QString field)
        : QObject(edit)
        , m_edit(edit)
        , m_width(width)
        , m_field(std::move(field))
        , m_last(textOf(edit))
    {
        edit->setProperty(kWidth, width);
    }

    void changed()
    {
        if (m_reverting)
            return;
        const QString now = textOf(m_edit);
        // With width 10: from 10 to 11 is undone silently, from 9 to 12 is undone with the box,
        // and a stored text of 15 cut to 14 is accepted.
        const int grown = TextLimit::length(now) - TextLimit::length(m_last);
        if (TextLimit::length(now) <= m_width || grown <= 0) {
            // Within the width, or shorter than before (a text stored longer
            // may be made shorter step by step).
            m_last = now;
            m_cursor = cursorOf(m_edit);
            return;
        }
        // Putting the text back emits textChanged again. Without the flag that inner call would
        // overwrite m_cursor with the position the editor takes on when its text is set.
        m_reverting = true;
        restore(m_edit, m_last, m_cursor);
        m_reverting = false;
        // One character more than fits is typing at the end of the field:
        // it simply stops. More at once was pasted and is refused, named.
        if (grown > 1)
            platform::messageBox(m_edit->window(), QStringLiteral("提示"), TextLimit::tooLong(m_field, m_width),
                platform::MsgIcon::Warning);
    }

private:
    // Overloads hide the differences between the two editor classes, so changed is written once.
    static QString textOf(const QLineEdit* e) { return e->text(); }
    static QString textOf(const QPlainTextEdit* e) { return e->toPlainText(); }
    static int cursorOf(const QLineEdit* e) { return e->cursorPosition(); }
    static int cursorOf(const QPlainTextEdit* e) { return e->textCursor().position(); }
    static void restore(QLineEdit* e, const QString& text, int cursor)
    {
        e->setText(text);
        e->setCursorPosition(std::min(cursor, int(text.size())));
    }
    static void restore(QPlainTextEdit* e, const QString& text, int cursor)
    {
        e->setPlainText(text);
        // textCursor returns a copy; the move takes effect only through setTextCursor.
        QTextCursor c = e->textCursor();
        c.setPosition(std::min(cursor, int(text.size())));
        e->setTextCursor(c);
    }

    Edit* m_edit;
    int m_width;
    QString m_field;
    QString m_last;
    int m_cursor = 0;
    bool m_reverting = false;
};

} // namespace

namespace TextLimit
{

int length(const QString& text)
{
    return BllText::length(text);
}

QString tooLong(const QString& field, int width)
{
    return QStringLiteral("%1最多只能有%2个字，输入的内容太长，没有被接受").arg(field).arg(width);
}

void limit(QLineEdit* edit, int width, const QString& field)
{
    if (!edit || width <= 0)
        return;
    auto* limiter = new Limiter<QLineEdit>(edit, width, field);
    // The limiter is also the connection's context, so the lambda is not called once it is gone.
    QObject::connect(edit, &QLineEdit::textChanged, limiter, [limiter] { limiter->changed(); });
}

void limit(QPlainTextEdit* edit, int width, const QString& field)
{
    if (!edit || width <= 0)
        return;
    auto* limiter = new Limiter<QPlainTextEdit>(edit, width, field);
    QObject::connect(edit, &QPlainTextEdit::textChanged, limiter, [limiter] { limiter->changed(); });
}

void limit(QLineEdit* edit, const QString& table, const QString& column, const QString& field)
{
    // A column without a width arrives as a value that is not positive, and the overload above
    // then installs nothing.
    limit(edit, BaseSchema::textWidth(table, column), field);
}

void limit(QPlainTextEdit* edit, const QString& table, const QString& column, const QString& field)
{
    limit(edit, BaseSchema::textWidth(table, column), field);
}

int widthOf(const QObject* edit)
{
    // An editor without the property yields an invalid value, which converts to 0.
    return edit ? edit->property(kWidth).toInt() : 0;
}

QString rowWidthError(int rowNumber, const QList<Field>& fields)
{
    for (const Field& f : fields) {
        // Table and column names are plain Latin-1, while the shown name is decoded as UTF-8 for
        // the message. `text` must point to a live string. With width 50, a text of 50 passes and
        // one of 51 is reported.
        const int width = BaseSchema::textWidth(QLatin1String(f.table), QLatin1String(f.column));
        if (width > 0 && length(*f.text) > width)
            return QStringLiteral("第%1行的%2超过%3个字符，请改短后再保存")
                .arg(rowNumber)
                .arg(QString::fromUtf8(f.field))
                .arg(width);
    }
    return {};
}

} // namespace TextLimit
