#pragma once

#include <QString>

/// A plain text log file named after the day, `yyyymmdd.log`, in a folder.
/// The desktop program keeps its log of unhandled exceptions in one, the
/// database host service its service log.
///
/// Creating the logger never empties an existing file of the same day: a
/// crash line written earlier that day by another run stays in the file.
class TDebugLogFile {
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
