#pragma once

#include <QMainWindow>

#include <memory>

class TDebugLogFile;
class QCloseEvent;

/// The main window. Its creation does all of start-up before anything is
/// shown: it resets the login globals, installs the handler that writes
/// unhandled exceptions to the day log, reads setting.ini, creates the data
/// module and connects, prepares a new database, and starts the background
/// schema upgrade. Closing it asks first and is the orderly way out.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The start-up sequence. False when the program must end (missing
    /// setting.ini, no connection, no database); the reason was shown.
    bool FormCreate();
    /// True once start-up told the program to end.
    [[nodiscard]] bool terminated() const { return m_terminated; }

    /// Writes one unhandled exception to the day log of the program folder
    /// as "Msg:<message>Trace:<trace>"; never throws, shows nothing.
    void AppException(const QString& message, const QString& trace);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormClose();
    bool connectFromSettings(const QString& settingsFile);
    void terminate();

    std::unique_ptr<TDebugLogFile> log;
    bool m_terminated = false;
    bool m_closing = false;
};

extern TMainForm* MainForm;
