#pragma once

#include <QString>

/// Files the user gives the program to read (workbooks, CSV files).
namespace InputFile
{

/// Why `fileName` cannot be read as a file: "文件不存在" when nothing is
/// there, a message naming it when it is a folder, a pipe, a device or a
/// socket (opening a pipe would wait for a writer for ever). Empty for a
/// regular file (a symbolic link counts as what it leads to).
[[nodiscard]] QString problem(const QString& fileName);

} // namespace InputFile
