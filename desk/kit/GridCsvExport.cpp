/*
 * Turns a table view into a CSV file. tableOf fixes which columns and rows count and supplies a
 * function that reads one row's cells on demand; writeCsv pulls the rows one by one, joins them
 * with csvLine and replaces the target only on commit. exportTableFile puts the file dialog, the
 * progress dialog and the error message around that, and exportGridFile and exportGrid are thin
 * layers above it. The model must stay alive and keep its rows and columns from tableOf to the end
 * of writing, because the row function holds its pointer and their numbers.
 */
#include "desk/kit/GridCsvExport.h"

#include "core/bll/OperateLogUnit.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTableView>

#include <memory>

#include <vector>

namespace GridCsvExport
{

QString csvFileName(const QString& chosen)
{
    const QString name = QFileInfo(chosen).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The length counts the dot: "report" gives 0 and "report.x" gives 2, so both get ".CSV",
    // while "report.txt" gives 4 and stays. Only the last path part is searched, so a dot in a
    // folder name does not count.
    const qsizetype extension = dot < 0 ? 0 : name.size() - dot;
    return extension < 3 ? chosen + QStringLiteral(".CSV") : chosen;
}

QString csvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const QString& f = fields[i];
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n'))
            || f.contains(QLatin1Char('\r'))) {
            QString quoted = f;
            // Inner quotes are doubled before the outer pair goes on: 5" pipe becomes "5"" pipe".
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            line += f;
        }
    }
    return line;
}

GridTable tableOf(const QTableView* view)
{
    GridTable table;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return table;
    const QHeaderView* header = view->horizontalHeader();
    bool anyField = false;
    for (int c = 0; c < model->columnCount(); ++c)
        anyField = anyField || !model->headerData(c, Qt::Horizontal, FieldNameRole).toString().isEmpty();
    std::vector<int> columns;
    // Goes through the positions on screen and maps each to its model column: with the columns
    // dragged into the order 2, 0, 1, the file starts with column 2.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || view->isColumnHidden(logical) || header->isSectionHidden(logical))
            continue;
        if (anyField && model->headerData(logical, Qt::Horizontal, FieldNameRole).toString().isEmpty())
            continue;
        columns.push_back(logical);
        table.header << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    std::vector<int> rows;
    rows.reserve(std::size_t(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r) {
        // A model that gives no answer for this role keeps the row; only a valid false drops it.
        const QVariant record = model->headerData(r, Qt::Vertical, RecordRowRole);
        if (record.isValid() && !record.toBool())
            continue;
        rows.push_back(r);
    }
    table.rowCount = int(rows.size());
    // The two lists are captured by copy, so the function can outlive this call. Its argument
    // counts exported rows, not model rows: with row 1 of four left out, rows holds 0, 2, 3 and i
    // = 1 reads model row 2. It must be below rowCount, as nothing checks it here.
    table.row = [model, columns, rows](int i) {
        QStringList fields;
        const int r = rows[std::size_t(i)];
        for (int c : columns) {
            const QModelIndex index = model->index(r, c);
            const QVariant plain = model->data(index, PlainTextRole);
            // A valid but empty plain text is written as an empty field; the displayed text steps
            // in only when the role gives nothing.
            fields << (plain.isValid() ? plain.toString() : model->data(index, Qt::DisplayRole).toString());
        }
        return fields;
    };
    return table;
}

bool writeCsv(const QString& fileName, const GridTable& table, QString* error, const std::function<bool(int)>& progress)
{
    // QSaveFile writes to a temporary file until commit, so a failure or cancel on the way leaves
    // an existing target as it was.
    QSaveFile file(fileName);
    const auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QString crlf = QStringLiteral("\r\n");
    // Written in blocks of rows, so a large grid never sits in memory as a
    // whole file; a second pass in UTF-8 when the GB18030 bytes would not
    // read back as written.
    const auto pass = [&](platform::FileTextEncoder& encoder) {
        QString block = csvLine(table.header) + crlf;
        for (int i = 0; i < table.rowCount; ++i) {
            block += csvLine(table.row(i)) + crlf;
            // Flushes at 65536 characters and at the last row, whatever the block's size.
            if (block.size() >= 1 << 16 || i + 1 == table.rowCount) {
                if (file.write(encoder.encode(block)) < 0)
                    return fail(file.errorString());
                block.clear();
            }
            // Reports after the first row, then every 200 rows and at the last: 450 rows give 1,
            // 201, 401 and 450. The empty reason marks a cancel.
            if (progress && (i % 200 == 0 || i + 1 == table.rowCount) && !progress(i + 1))
                return fail(QString());
        }
        // Text is left here only for a table without rows, whose header line no row has flushed.
        if (!block.isEmpty() && file.write(encoder.encode(block)) < 0)
            return fail(file.errorString());
        return true;
    };
    platform::FileTextEncoder gb18030;
    if (!pass(gb18030))
        return false;
    // The answer covers the whole text, so it is asked after the full pass. The second pass
    // empties the file and reads every row again with a new encoder; the row function must
    // therefore be repeatable, and progress starts over at 1.
    if (!gb18030.readsBack()) {
        if (!file.seek(0) || !file.resize(0))
            return fail(file.errorString());
        platform::FileTextEncoder utf8(true);
        if (!pass(utf8))
            return false;
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool exportGrid(QWidget* parent, QTableView* view, const QString& filter, const QString& logText)
{
    // An empty grid, a cancel and a failed write all end here, so the log only records files that
    // were written.
    if (!exportGridFile(parent, view, filter))
        return false;
    BllOperateLog().AddLog(logText, QString(), QString(), 0, 0);
    platform::messageBox(parent, QStringLiteral("提示"), QStringLiteral("导出完毕"));
    return true;
}

bool exportGridFile(QWidget* parent, QTableView* view, const QString& filter)
{
    if (!view || !view->model())
        return false;
    return exportTableFile(parent, view, tableOf(view), filter);
}

bool exportTableFile(QWidget* parent, QTableView* view, const GridTable& table, const QString& filter)
{
    // Tested before the dialog opens, so nobody is asked for a file name when there are no rows.
    if (!view || table.rowCount == 0)
        return false;

    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (platform::showModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString fileName = csvFileName(dialog.selectedFiles().constFirst());

    std::unique_ptr<QProgressDialog> bar;
    if (table.rowCount >= kProgressRows) {
        bar = std::make_unique<QProgressDialog>(
            QStringLiteral("正在导出..."), QStringLiteral("取消"), 0, table.rowCount, parent);
        bar->setObjectName(QStringLiteral("ExportProgress"));
        bar->setWindowModality(Qt::WindowModal);
        // An export expected to finish within half a second does not bring up the dialog, even
        // with many rows.
        bar->setMinimumDuration(500);
    }
    // The grid is not repainted while its rows are read.
    view->setUpdatesEnabled(false);
    QString error;
    const bool written = writeCsv(fileName, table, &error, [&](int done) {
        if (!bar)
            return true;
        bar->setValue(done);
        // Lets a click on the cancel button arrive, so that wasCanceled can turn true while rows
        // are being written.
        QApplication::processEvents();
        return !bar->wasCanceled();
    });
    // Reached after success, failure and cancel alike, since writeCsv reports them by its return
    // value; a return placed before this line would leave the grid frozen.
    view->setUpdatesEnabled(true);
    // The progress dialog is destroyed before a message box can open.
    bar.reset();
    if (!written) {
        if (!error.isEmpty())
            platform::messageBox(parent, QStringLiteral("提示"),
                QStringLiteral("导出失败：%1\n%2").arg(QDir::toNativeSeparators(fileName), error),
                platform::MsgIcon::Error);
        return false;
    }
    return true;
}

} // namespace GridCsvExport
