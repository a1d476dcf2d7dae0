/*
 * Keeps one process-wide list of named screens, each with its factory, an optional preparer and a
 * guarded pointer to its widget. Lookups go through find(), which ignores case. instance() runs
 * the factory only while no live widget is held; prepared() builds on it to hand over values,
 * openable() adds the message for an unknown name, and answerOf() runs the result modally and
 * reads one property back.
 */
#include "desk/kit/ScreenRegistry.h"

#include "platform/MessageBox.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace screens
{
namespace
{

struct Entry {
    QString name;
    Factory factory;
    Preparer prepare;
    QPointer<QWidget> widget;
    bool atStart = true;
};

// The list is built at the first call, so a screen may register during static initialisation,
// whatever the order of the source files.
std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// The pointer leads into the vector: registering or removing a screen can invalidate it, so it is
// not kept across such calls.
Entry* find(const QString& name)
{
    for (Entry& e : entries()) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

} // namespace

void registerScreen(const QString& name, Factory factory, Preparer prepare, bool atStart)
{
    // A name registered again keeps its place in the order and the widget it already has; only the
    // factory, preparer and start flag change.
    if (Entry* e = find(name)) {
        e->factory = std::move(factory);
        e->prepare = std::move(prepare);
        e->atStart = atStart;
        return;
    }
    entries().push_back(Entry { name, std::move(factory), std::move(prepare), {}, atStart });
}

void createAtStart()
{
    // Goes by index and asks for the size each turn, because a factory may register further
    // screens and so move the vector's elements.
    for (std::size_t i = 0; i < entries().size(); ++i) {
        if (entries()[i].atStart)
            instance(entries()[i].name);
    }
}

void destroyAll()
{
    for (Entry& e : entries()) {
        if (e.widget && !e.widget->parentWidget())
            delete e.widget.data();
    }
}

void unregisterScreen(const QString& name)
{
    auto& list = entries();
    std::erase_if(list, [&](const Entry& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
}

bool isRegistered(const QString& name)
{
    return find(name) != nullptr;
}

QStringList names()
{
    QStringList result;
    for (const Entry& e : entries())
        result << e.name;
    return result;
}

QWidget* instance(const QString& name)
{
    Entry* e = find(name);
    if (!e)
        return nullptr;
    // The guarded pointer turns null when its widget is deleted, so a screen destroyed earlier is
    // made anew here.
    if (!e->widget && e->factory)
        e->widget = e->factory();
    return e->widget;
}

QWidget* existing(const QString& name)
{
    Entry* e = find(name);
    return e ? e->widget.data() : nullptr;
}

QWidget* prepared(const QString& name, const QVariantMap& values)
{
    QWidget* w = instance(name);
    if (!w)
        return nullptr;
    Entry* e = find(name);
    if (e && e->prepare) {
        e->prepare(w, values);
    } else {
        // A name the widget does not declare with Q_PROPERTY becomes a dynamic property.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            w->setProperty(it.key().toUtf8().constData(), it.value());
    }
    return w;
}

QWidget* openable(QWidget* parent, const QString& name, const QString& what, const QVariantMap& values)
{
    if (!isRegistered(name)) {
        platform::messageBox(parent, QStringLiteral("提示"),
            QStringLiteral("%1界面尚未安装，暂时不能使用此功能").arg(what), platform::MsgIcon::Information);
        return nullptr;
    }
    return values.isEmpty() ? instance(name) : prepared(name, values);
}

QVariant answerOf(QWidget* parent, const QString& name, const QString& what, const QVariantMap& values,
    const char* answer)
{
    // A screen that is not a QDialog also ends in a null answer, though it has been created and
    // prepared by then.
    auto* dialog = qobject_cast<QDialog*>(openable(parent, name, what, values));
    if (!dialog || platform::showModal(dialog) != QDialog::Accepted)
        return {};
    return dialog->property(answer);
}

void remember(const QString& name, QWidget* widget)
{
    if (Entry* e = find(name))
        e->widget = widget;
}

} // namespace screens
