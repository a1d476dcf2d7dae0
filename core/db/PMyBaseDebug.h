#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class DbQuery;
class MemDataSet;
class QGroupBox;
class QPlainTextEdit;
class QSlider;
class QWidget;

/// A plain text log file named after the day, `yyyymmdd.log`, in a folder.
/// The desktop program keeps its log of unhandled exceptions in one, the
/// database host service its service log.
///
/// Creating the logger never empties an existing file of the same day: a
/// crash line written earlier that day by another run stays in the file.
class TDebugLogFile
{
public:
    /// `Iparth` is used as a plain prefix of the file name, so it must end
    /// with a path separator. The folder is created (one level) when missing;
    /// when it neither exists nor can be made, throws AppError with
    /// "错误的路径，日志类对象不能被创建".
    explicit TDebugLogFile(const QString& Iparth);

    /// Appends `Icon` as one line (CR LF) to the day's file; never throws.
    /// A run that goes past midnight keeps writing the file of its start day.
    void AddLog(const QString& Icon) noexcept;

    [[nodiscard]] QString fileName() const { return FFileName; }
    [[nodiscard]] bool IsCreateToNew() const { return FIsCreateToNew; }
    void setIsCreateToNew(bool value) { FIsCreateToNew = value; }

private:
    QString FFileParth;
    QString FFileName;
    bool FIsCreateToNew = true;
};

/// Called with each line a TDebuglog has just shown.
using TEventShowed = std::function<void(const QString& ILogCon)>;

/// How much of a dataset a dump logs.
enum SShowKind { Sshowkind_None, Sshowkind_FieldHead, Sshowkind_Number, Sshowkind_All, Sshowkind_CurrNo };

/// Which statement a builder makes.
enum SCreateSqlKind { SSk_insert, SSk_update };

/// A logger that shows each line in a memo (QPlainTextEdit) or a list box
/// (QListWidget), optionally with a time stamp in front and a separator line
/// after, optionally also in a day log file, and announces each line.
class TDebuglog
{
public:
    /// `IShower` may be null (nothing shown). With a folder, the lines also
    /// go to that folder's day log file (its exception passes to the caller).
    TDebuglog(QObject* IShower, const QString& IlogFIleDir);
    virtual ~TDebuglog();
    TDebuglog(const TDebuglog&) = delete;
    TDebuglog& operator=(const TDebuglog&) = delete;

    /// Composes, shows, files and announces one line.
    void AddLine(const QString& text);
    /// Puts the text into the control; returns the index of the added line
    /// (0 without a control). When that index reaches ClearTager the control
    /// is cleared, the new line with it. Throws AppError "默认容器错误:" +
    /// class name for a control that is neither memo nor list box.
    virtual int ShowInContainer(const QString& text);

    [[nodiscard]] quint16 ClearTager() const { return FClearTager; }
    void setClearTager(quint16 value) { FClearTager = value; }
    [[nodiscard]] bool IsAddTime() const { return FIsAddTime; }
    void setIsAddTime(bool value) { FIsAddTime = value; }
    [[nodiscard]] const TEventShowed& AfterShowed() const { return FAfterShowed; }
    void setAfterShowed(TEventShowed value) { FAfterShowed = std::move(value); }
    [[nodiscard]] bool IsNeedSplitChar() const { return FIsNeedSplt; }
    void setIsNeedSplitChar(bool value) { FIsNeedSplt = value; }
    [[nodiscard]] const QString& SplitChar() const { return FSplitChar; }
    void setSplitChar(const QString& value) { FSplitChar = value; }
    [[nodiscard]] TDebugLogFile* logFile() const { return FLog.get(); }

private:
    QPointer<QObject> FShower;
    quint16 FClearTager = 3000;
    bool FIsAddTime = true;
    TEventShowed FAfterShowed;
    bool FIsNeedSplt = true;
    QString FSplitChar = QString(63, QLatin1Char('='));
    std::unique_ptr<TDebugLogFile> FLog;
};

/// The developer's hidden debug window with its memo log. Alt+O shows and
/// hides it, Alt+P switches saving its log when the program ends; both keys
/// work in every window of the program. Exactly one instance, MyBaseDebug.
class TBaseDebug : public QObject
{
    Q_OBJECT
public:
    TBaseDebug();
    ~TBaseDebug() override;

    void StartLogTime();
    /// Milliseconds since StartLogTime.
    std::uint32_t EndLogTIme();
    /// Shows the value in a box captioned "Debug"; returns it.
    QVariant ShowVar(const QVariant& Ivar);
    void ShowDebugform();
    /// Writes the memo into `<program folder>DebugLog/<yyyyMMddhhmmss><IfileName>`;
    /// throws AppError "保存Debug日志失败" on any failure.
    void SaveLog(const QString& IfileName);

    QVariant AddLogShower(const QVariant& Ivar);
    QVariant AddLogShower(const QString& IDesc, const QVariant& Ivar);
    /// printf-style text.
    QString AddLogShower(const char* format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
    QStringList AddLogShower(const QStringList& IStrings);
    QRect AddLogShower(const QRect& IRect);
    /// Each byte as "$" and two upper-case hexadecimal digits.
    QString AddLogShower(const void* IBuff, int ILen);
    /// Logs the data set's state, field names and as many records as asked.
    MemDataSet& AddLogShower(MemDataSet& IDateset, SShowKind IshowKind, int IshowNumber);

    /// An INSERT (every field, one placeholder each) or an UPDATE (every
    /// field assigned its placeholder, no WHERE) for the table, from its
    /// field list read through `IQuery`. Empty, with a log line, when the
    /// table cannot be read.
    QString GetSqlWithTableName(DbQuery& IQuery, const QString& ItabName, SCreateSqlKind Issk);

    [[nodiscard]] bool wantAutoSaveLog() const { return WantAutoSaveLog; }
    void setWantAutoSaveLog(bool value) { WantAutoSaveLog = value; }
    /// The alpha-blend value chosen with the bar (blending itself stays off).
    [[nodiscard]] int alphaBlendValue() const { return m_alphaBlendValue; }
    [[nodiscard]] QWidget* window() const { return FBugShowForm.get(); }
    [[nodiscard]] QPlainTextEdit* memo() const { return FShower; }
    [[nodiscard]] QSlider* trackBar() const { return FtrackBar; }
    [[nodiscard]] TDebuglog* loger() const { return FLoger.get(); }

    /// The program's main window, which gets the focus back after Alt+O.
    static void setMainForm(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void TrackBarChange();
    void log(const QString& text);
    void logGuarded(const std::function<QString()>& build);
    void toggleWindow();
    void toggleAutoSave();
    static QString BuildInsertSql(const QString& table, const QStringList& fields);
    static QString BuildUpdateSql(const QString& table, const QStringList& fields);

    std::uint32_t FStartTime = 0;
    std::uint32_t FEndTime = 0;
    std::unique_ptr<QWidget> FBugShowForm;
    QPlainTextEdit* FShower = nullptr;
    QGroupBox* FGroupBox = nullptr;
    QSlider* FtrackBar = nullptr;
    std::unique_ptr<TDebuglog> FLoger;
    bool WantAutoSaveLog = false;
    bool m_hotKeysRegistered = false;
    int m_alphaBlendValue = 255;
};

/// The one debug window; null until CreateMyBaseDebug.
extern TBaseDebug* MyBaseDebug;

/// Creates MyBaseDebug (start-up calls it right after the application object
/// exists, so the hot keys work before any form does). Does nothing when it
/// exists or when the application has no widgets.
void CreateMyBaseDebug();
/// Frees MyBaseDebug (logs the end time, saves the memo when asked).
/// Also done when the application's event loop ends.
void FreeMyBaseDebug();
