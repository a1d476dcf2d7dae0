/*
 * Keeps a running text log in a widget and, where asked, in a day file, and wraps it in a hidden
 * tool window driven by application-wide keys. A line is composed once in TDebuglog, then goes to
 * the control, the file and the callback in that order. TBaseDebug builds the window and memo
 * first, since its logger writes into that memo, and its dump functions pass their text through
 * log(). The memo is also the only source for SaveLog. The global instance is created after the
 * application object and freed while that object still exists.
 */
#include "core/db/PMyBaseDebug.h"

#include "core/Errors.h"
#include "core/db/DbQuery.h"
#include "platform/Clock.h"

#include "platform/AppPaths.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSlider>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cstdarg>

TDebugLogFile::TDebugLogFile(const QString& Iparth)
    : FFileParth(Iparth)
{
    // cleanPath drops the trailing separator for the folder check and mkdir, while the file name
    // below is built from the unchanged prefix: "logs/" is checked as "logs".
    const QString folder = QDir::cleanPath(FFileParth);
    // One level only, as the folder is made with mkdir, not mkpath.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw AppError(QStringLiteral("错误的路径，日志类对象不能被创建"));
    FFileName = FFileParth + platform::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QFile file(FFileName);
    // Opening for append creates the day's file when missing and keeps what
    // an earlier run of the same day wrote.
    if (file.open(QIODevice::Append))
        file.close();
}

void TDebugLogFile::AddLog(const QString& Icon) noexcept
{
    try {
        QFile file(FFileName);
        // The file is opened anew for each line, so no handle is held between calls. A line that
        // cannot be written is dropped silently.
        if (!file.open(QIODevice::Append))
            return;
        file.write(Icon.toUtf8());
        file.write("\r\n");
    } catch (...) {
        // Logging must never take the program down.
    }
}

// ---------------------------------------------------------------------------

TDebuglog::TDebuglog(QObject* IShower, const QString& IlogFIleDir)
    : FShower(IShower)
{
    if (!IlogFIleDir.isEmpty())
        FLog = std::make_unique<TDebugLogFile>(IlogFIleDir);
}

TDebuglog::~TDebuglog() = default;

void TDebuglog::AddLine(const QString& text)
{
    QString line = text;
    if (FIsAddTime)
        line = platform::now().toString(QStringLiteral("yyyy/M/d H:mm:ss")) + QLatin1Char(' ') + line;
    if (FIsNeedSplt)
        line += QStringLiteral("\r\n") + FSplitChar;
    // The control comes first: if ShowInContainer throws for an unsupported control, the line
    // reaches neither the file nor the callback.
    ShowInContainer(line);
    if (FLog)
        FLog->AddLog(line);
    if (FAfterShowed)
        FAfterShowed(line);
}

int TDebuglog::ShowInContainer(const QString& text)
{
    // The QPointer turns null when the control is destroyed elsewhere, so later lines skip the
    // display but are still filed and announced.
    QObject* shower = FShower.data();
    if (!shower)
        return 0;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(shower)) {
        QTextDocument* document = memo->document();
        // An empty text document still has one block, so blockCount alone cannot tell an empty
        // memo from one holding a single line. The index counts blocks, not calls: a two-line text
        // put into an empty memo gets index 0 and the next text gets index 2.
        const bool empty = document->isEmpty() && document->blockCount() <= 1;
        const int index = empty ? 0 : document->blockCount();
        // The memo keeps CR LF inside a line as one line break.
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memo->appendPlainText(shown);
        if (index >= FClearTager)
            memo->clear();
        return index;
    }
    if (auto* list = qobject_cast<QListWidget*>(shower)) {
        const int index = list->count();
        list->addItem(text);
        // The index was taken before the insertion, so with a limit of 3000 it is the 3001st item
        // that empties the list. The caller still receives 3000, although that row is gone.
        if (index >= FClearTager)
            list->clear();
        return index;
    }
    throw AppError(QStringLiteral("默认容器错误:") + QString::fromLatin1(shower->metaObject()->className()));
}

// ---------------------------------------------------------------------------

TBaseDebug* MyBaseDebug = nullptr;

namespace
{

// A function-local static exists from its first use, so the main form can be set before the debug
// window is created. The QPointer becomes null if that form is destroyed.
QPointer<QWidget>& mainFormPointer()
{
    static QPointer<QWidget> form;
    return form;
}

// Milliseconds since the first call of this function, cut to 32 bits. Only differences between two
// readings are meaningful.
std::uint32_t tickCount()
{
    static QElapsedTimer timer;
    // The initialiser of a local static runs once, so the timer is started before the first
    // elapsed() and is not restarted by later calls.
    static const bool started = [] {
        timer.start();
        return true;
    }();
    Q_UNUSED(started);
    return std::uint32_t(timer.elapsed());
}

// Gives an empty text for an invalid value and the type name for a value with no text form, so a
// QRect held in a variant appears as "QRect".
QString variantText(const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

} // namespace

void TBaseDebug::setMainForm(QWidget* form)
{
    mainFormPointer() = form;
}

TBaseDebug::TBaseDebug()
{
    FBugShowForm = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    FBugShowForm->setObjectName(QStringLiteral("FBugShowForm"));
    FBugShowForm->setWindowTitle(QStringLiteral("Tamsel的Debug模块"));
    // Without this, the open debug window would count as a window that keeps the application from
    // quitting when its last ordinary window closes.
    FBugShowForm->setAttribute(Qt::WA_QuitOnClose, false);
    FBugShowForm->resize(430, 300);
    // Subtracting the window's own centre turns the screen's centre into a top-left position. With
    // 1920 x 1040 available at the origin, (959, 519) minus (214, 149) gives (745, 370).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        FBugShowForm->move(screen->availableGeometry().center() - FBugShowForm->rect().center());

    auto* layout = new QVBoxLayout(FBugShowForm.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FShower = new QPlainTextEdit(FBugShowForm.get());
    FShower->setObjectName(QStringLiteral("FShower"));
    FShower->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FShower->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(FShower, 1);

    FGroupBox = new QGroupBox(QStringLiteral("透明度"), FBugShowForm.get());
    FGroupBox->setObjectName(QStringLiteral("FGroupBox"));
    FGroupBox->setFixedHeight(40);
    auto* barLayout = new QHBoxLayout(FGroupBox);
    barLayout->setContentsMargins(2, 0, 2, 2);
    FtrackBar = new QSlider(Qt::Horizontal, FGroupBox);
    FtrackBar->setObjectName(QStringLiteral("FtrackBar"));
    FtrackBar->setRange(50, 255);
    FtrackBar->setValue(200);
    FtrackBar->setTickPosition(QSlider::NoTicks);
    barLayout->addWidget(FtrackBar);
    layout->addWidget(FGroupBox);
    connect(FtrackBar, &QSlider::valueChanged, this, &TBaseDebug::TrackBarChange);
    // The slider got its value before the signal was connected, so the starting value of 200 has
    // to be fetched by hand.
    TrackBarChange();

    FLoger = std::make_unique<TDebuglog>(FShower, QString());
    FLoger->setIsNeedSplitChar(false);
    // Once the memo is cleared at this limit, the earlier lines are gone for SaveLog too, as this
    // logger has no day file.
    FLoger->setClearTager(10000);

    WantAutoSaveLog = false;
    RegisterHotKeys();

    log(QStringLiteral("程序启动..."));
    log(QStringLiteral("程序标题(%1)").arg(platform::applicationTitle()));
    log(QStringLiteral("程序名(%1)").arg(QCoreApplication::applicationFilePath()));
}

TBaseDebug::~TBaseDebug()
{
    try {
        // Logged before saving, so that the end time is part of the saved file. An exception
        // leaving a destructor would terminate the program, hence the enclosing try.
        log(QStringLiteral("程序结束时间(%1)").arg(platform::now().toString(QStringLiteral("yyyy/M/d H:mm:ss"))));
        UnregisterHotKeys();
        if (WantAutoSaveLog)
            SaveLog(QStringLiteral("LogFile.log"));
    } catch (...) {
        // Ending the program goes on whatever the log does.
    }
    // The logger goes before the window, which owns the memo the logger writes to.
    FLoger.reset();
    FBugShowForm.reset();
}

void TBaseDebug::log(const QString& text)
{
    FLoger->AddLine(text);
}

// The text is built inside the try, so a standard exception thrown while producing it becomes a
// log line instead of reaching the caller.
void TBaseDebug::logGuarded(const std::function<QString()>& build)
{
    try {
        log(build());
    } catch (const std::exception& e) {
        log(exceptionMessage(e));
    }
}

void TBaseDebug::RegisterHotKeys()
{
    if (m_hotKeysRegistered || !QCoreApplication::instance())
        return;
    // A filter on the application object sees the events of all objects in its thread, which is
    // what makes the keys work in every window. The flag keeps registration and removal paired.
    QCoreApplication::instance()->installEventFilter(this);
    m_hotKeysRegistered = true;
}

void TBaseDebug::UnregisterHotKeys()
{
    if (!m_hotKeysRegistered)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_hotKeysRegistered = false;
}

bool TBaseDebug::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, but the remaining modifiers must be exactly Alt: Ctrl+Alt+O
    // passes through untouched.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier || (key->key() != Qt::Key_O && key->key() != Qt::Key_P))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the key before any shortcut or mnemonic of a form takes it;
        // the key press that follows is acted on below.
        key->accept();
        return true;
    }
    // Holding the key down toggles once. The repeats are still swallowed by the return below, so
    // no form receives them.
    if (!key->isAutoRepeat()) {
        if (key->key() == Qt::Key_O)
            toggleWindow();
        else
            toggleAutoSave();
    }
    return true;
}

void TBaseDebug::toggleWindow()
{
    FBugShowForm->setVisible(!FBugShowForm->isVisible());
    // Showing the debug window can take the focus, so it is handed back to the main form, if one
    // is set and still alive.
    if (QWidget* form = mainFormPointer().data()) {
        form->activateWindow();
        form->setFocus();
    }
}

void TBaseDebug::toggleAutoSave()
{
    WantAutoSaveLog = !WantAutoSaveLog;
    log(QStringLiteral("当前自动保存的状态改为： "));
    log(WantAutoSaveLog ? QStringLiteral("True") : QStringLiteral("False"));
}

void TBaseDebug::TrackBarChange()
{
    // Kept as the window's alpha-blend value; blending itself stays off.
    m_alphaBlendValue = FtrackBar->value();
}

void TBaseDebug::StartLogTime()
{
    FStartTime = tickCount();
}

std::uint32_t TBaseDebug::EndLogTIme()
{
    FEndTime = tickCount();
    // Unsigned subtraction stays right across one wrap of the counter: a start of 4294967290 and
    // an end of 10 give 16.
    return FEndTime - FStartTime;
}

QVariant TBaseDebug::ShowVar(const QVariant& Ivar)
{
    try {
        platform::messageBox(
            nullptr, QStringLiteral("Debug"), variantText(Ivar), platform::MsgIcon::None, QMessageBox::Ok);
    } catch (const std::exception& e) {
        log(exceptionMessage(e));
    }
    return Ivar;
}

void TBaseDebug::ShowDebugform()
{
    FBugShowForm->show();
    // Lets the window paint even if the caller stays busy afterwards. Other pending events are
    // handled here too, so unrelated handlers may run before this returns.
    QCoreApplication::processEvents();
}

void TBaseDebug::SaveLog(const QString& IfileName)
{
    const QString folder = platform::programFolder() + QStringLiteral("DebugLog/");
    // The result is ignored because mkdir also returns false for a folder that already exists. A
    // folder that is really missing shows up when the file is opened.
    QDir().mkdir(folder);
    const QString path = folder + platform::now().toString(QStringLiteral("yyyyMMddHHmmss")) + IfileName;
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves no half-written log under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("保存Debug日志失败"));
    QString text = FShower->toPlainText();
    // The memo's text separates lines with a bare LF and has no final line end: "a\nb" is written
    // as "a\r\nb\r\n", and an empty memo gives an empty file.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    file.write(text.toUtf8());
    // commit also fails if an earlier write failed, so the write above needs no check of its own.
    if (!file.commit())
        throw AppError(QStringLiteral("保存Debug日志失败"));
}

QVariant TBaseDebug::AddLogShower(const QVariant& Ivar)
{
    logGuarded([&] { return variantText(Ivar); });
    return Ivar;
}

QVariant TBaseDebug::AddLogShower(const QString& IDesc, const QVariant& Ivar)
{
    const QString text
        = QStringLiteral("描述<") + IDesc + QStringLiteral("> <值: ") + variantText(Ivar) + QLatin1Char('>');
    logGuarded([&] { return text; });
    return Ivar;
}

QString TBaseDebug::AddLogShower(const char* format, ...)
{
    QString text;
    try {
        va_list args;
        va_start(args, format);
        // vasprintf reads %s arguments as UTF-8, so text in another encoding must be converted by
        // the caller.
        text = QString::vasprintf(format, args);
        va_end(args);
    } catch (const std::exception& e) {
        text = exceptionMessage(e);
    }
    logGuarded([&] { return text; });
    return text;
}

QStringList TBaseDebug::AddLogShower(const QStringList& IStrings)
{
    log(QStringLiteral("描述<>>>开始显示Strings Items数量> <值: %1>").arg(IStrings.size()));
    for (const QString& item : IStrings)
        log(item);
    log(QStringLiteral("描述<显示Strings结束<<< Items数量> <值: %1>").arg(IStrings.size()));
    return IStrings;
}

QRect TBaseDebug::AddLogShower(const QRect& IRect)
{
    // Left, top, right and bottom as the window system counts them: right
    // and bottom lie just outside the rectangle.
    logGuarded([&] {
        // QRect::right() is left + width - 1, so the width is added instead. A rectangle at (10,
        // 20) sized 100 x 50 logs right 110 and bottom 70.
        return QString::asprintf("rect : left<%d> top<%d> right<%d> bottom<%d>", IRect.left(), IRect.top(),
            IRect.left() + IRect.width(), IRect.top() + IRect.height());
    });
    return IRect;
}

QString TBaseDebug::AddLogShower(const void* IBuff, int ILen)
{
    QString text;
    const auto* bytes = static_cast<const unsigned char*>(IBuff);
    // Unsigned bytes keep values above 127 from turning negative: 0x0A and 0xFF give "$0A$FF". A
    // null buffer yields no bytes, though the log line still states the given length.
    for (int i = 0; bytes && i < ILen; ++i)
        text += QStringLiteral("$%1").arg(uint(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    log(QStringLiteral("内存数据<%1>:").arg(ILen) + text);
    return text;
}

MemDataSet& TBaseDebug::AddLogShower(MemDataSet& IDateset, SShowKind IshowKind, int IshowNumber)
{
    const auto described = [](const QString& desc, const QVariant& value) {
        return QStringLiteral("描述<") + desc + QStringLiteral("> <值: ") + variantText(value) + QLatin1Char('>');
    };
    const auto boolText = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    // Only a DbQuery supplies a name here; for another kind of data set the name is left blank.
    const auto* query = dynamic_cast<const DbQuery*>(&IDateset);
    log(QStringLiteral(">>>开始显示DataSet"));
    log(QStringLiteral("数据集%1打开与否:%2").arg(query ? query->Name : QString(), boolText(IDateset.Active())));
    log(described(QStringLiteral("总记录数"), IDateset.RecordCount()));
    // RecNo counts from 0 and the log from 1, so record 4 is shown as 5; 0 stands for being at the
    // end.
    log(described(QStringLiteral("当前记录数"), IDateset.Eof() ? 0 : IDateset.RecNo() + 1));
    log(described(QStringLiteral("记录大小"), IDateset.fieldCount()));
    if (IshowKind != Sshowkind_None) {
        log(QStringLiteral("开始显示数据集记录>>>"));
        QString head;
        for (const QString& name : IDateset.fieldNames())
            head += QStringLiteral(" | ") + name;
        log(head);
        const auto recordLine = [&] {
            QString line;
            for (int c = 0; c < IDateset.fieldCount(); ++c)
                line += QStringLiteral(" | ") + MemDataSet::valueText(IDateset.FieldValue(c));
            return line;
        };
        // This kind reads the record under the cursor without moving it, unlike the branch below.
        if (IshowKind == Sshowkind_CurrNo) {
            if (!IDateset.Eof())
                log(recordLine());
        } else if (IshowKind != Sshowkind_FieldHead) {
            const int count = IshowKind == Sshowkind_All ? IDateset.RecordCount() : IshowNumber;
            // Dumping several records starts at the first one and leaves the cursor after the last
            // one logged, so a caller that needs its position must restore it. A count beyond the
            // end stops at Eof, and zero or less logs no record.
            IDateset.First();
            for (int i = 0; i < count && !IDateset.Eof(); ++i) {
                log(recordLine());
                IDateset.Next();
            }
        }
    }
    log(QStringLiteral("显示DataSet完毕<<<"));
    return IDateset;
}

QString TBaseDebug::GetSqlWithTableName(DbQuery& IQuery, const QString& ItabName, SCreateSqlKind Issk)
{
    // A table name cannot be sent as a bound parameter and goes straight into the SQL, so only a
    // plain identifier is accepted. "orders" passes; "public.orders" and "order items" do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    try {
        if (!identifier.match(ItabName).hasMatch())
            throw AppError(QStringLiteral("无效的表名: %1").arg(ItabName));
        // The caller's query object is reused: its SQL and parameters are replaced, and after
        // success it stays open on the empty result, from which the field names are read below.
        IQuery.Close();
        // A condition that is never true: only the field list arrives.
        IQuery.setSQL(QStringLiteral("select * from %1 where 1 = 0").arg(ItabName));
        IQuery.setParams({});
        IQuery.Open();
    } catch (const std::exception& e) {
        log(QStringLiteral("描述<生成语句函数读取数据库时异常,语句生成失败> <值: %1>").arg(exceptionMessage(e)));
        return {};
    }
    return Issk == SSk_insert ? BuildInsertSql(ItabName, IQuery.fieldNames())
                              : BuildUpdateSql(ItabName, IQuery.fieldNames());
}

QString TBaseDebug::BuildInsertSql(const QString& table, const QStringList& fields)
{
    QStringList params;
    for (const QString& f : fields)
        params << QLatin1Char(':') + f;
    // All three parts go into one arg call, so a percent sign in a field name is not taken for a
    // placeholder. Table t with id and name gives "insert into t (id, name) values (:id, :name)".
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, fields.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QString TBaseDebug::BuildUpdateSql(const QString& table, const QStringList& fields)
{
    QStringList sets;
    for (const QString& f : fields)
        sets << f + QStringLiteral(" = :") + f;
    // Fields id and name give "update t set id = :id, name = :name". The caller must add a
    // condition, or the statement changes every row.
    return QStringLiteral("update %1 set %2").arg(table, sets.join(QStringLiteral(", ")));
}

void CreateMyBaseDebug()
{
    // The cast yields null both without an application object and for one that is not a
    // QApplication, which the widgets require.
    if (MyBaseDebug || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    MyBaseDebug = new TBaseDebug;
    // aboutToQuit fires while the application object still exists, so the window can be destroyed
    // and the event filter removed in time.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
        [] { FreeMyBaseDebug(); });
}

void FreeMyBaseDebug()
{
    TBaseDebug* debug = MyBaseDebug;
    // The global is cleared before the delete, so code running during destruction finds null
    // rather than a half-destroyed object. A second call deletes null, which does nothing.
    MyBaseDebug = nullptr;
    delete debug;
}
