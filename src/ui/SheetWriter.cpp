/*
 * Writes a list to an xlsx file through libxlsxwriter, row by row, and puts it in place only when
 * it is complete. The constructor opens a temporary workbook beside the target; WriteTitles, the
 * cell methods and NextRow fill it from top to bottom; Finish sets the column widths, closes the
 * workbook and renames it over the target. Errors pass through Fail, which discards the temporary
 * file and throws ESheetError, so an existing target keeps its content until the rename.
 */
#include "ui/SheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace zalogar::ui {

namespace {

// Day 1 of the sheet's calendar is 1 January 1900, and it counts a 29 February 1900 that never
// was; from 1 March 1900 on a day's number is its distance from 30 December 1899.
const QDate SheetEpoch(1899, 12, 30);
// The first date whose number is right: 1 March 1900 is 61 days after the epoch and is day 61 in
// the sheet. Counted the same way, 1 January 1900 would give 2 instead of 1, so WriteDate stores
// earlier dates as text.
const QDate SheetFirstDay(1900, 3, 1);
// The longest text a cell holds.
constexpr int MaxCellText = 32767;
constexpr int MinWidth = 4;
constexpr int MaxWidth = 60;

QString Reason(int error)
{
    // Turns the common system errors into a phrase for the user. For others it returns an empty
    // string, and Fail then shows the error number if it has one.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске нет места");
    case EFBIG:
        return QStringLiteral("файл превысил допустимый размер");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права на запись");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папка не найдена");
    case EISDIR:
        return QStringLiteral("под этим именем находится папка");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("файл занят другой программой");
    default:
        return {};
    }
}

} // namespace

TSheetWriter::TSheetWriter(const QString& path, const QString& sheetName) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo target(path_);
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        Fail(Reason(ENOENT));
    if (target.isDir())
        Fail(Reason(EISDIR));
    // A name of its own beside the target, so that the rename at the end stays on one disk.
    {
        QTemporaryFile temp(
            dir.filePath(QStringLiteral(".") + target.completeBaseName() + QStringLiteral("-XXXXXX.tmp")));
        // The file has to outlive this block, which just reserves a unique name and closes the
        // handle before the library opens the path. From here on Discard or Finish is responsible
        // for it.
        temp.setAutoRemove(false);
        if (!temp.open())
            Fail(temp.error() == QFileDevice::PermissionsError ? Reason(EACCES) : temp.errorString());
        tempPath_ = temp.fileName();
    }

    lxw_workbook_options options{};
    // In this mode the library keeps one row in memory and writes it out when a later row begins.
    // Long lists stay cheap, but a row that has been left cannot be filled any more.
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(tempPath_);
    workbook_ = workbook_new_opt(file.constData(), &options);
    if (!workbook_)
        Fail(QStringLiteral("не удалось начать книгу"));
    // A sheet name may have 31 characters at most, so longer ones are cut.
    sheet_ = workbook_add_worksheet(workbook_, sheetName.left(31).toUtf8().constData());
    if (!sheet_)
        Fail(Reason(errno));
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    money_ = workbook_add_format(workbook_);
    format_set_num_format(money_, "#,##0.00\"у.е.\"");
    rate_ = workbook_add_format(workbook_);
    format_set_num_format(rate_, "#,##0.00");
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "dd.mm.yyyy");
}

TSheetWriter::~TSheetWriter()
{
    Discard();
}

void TSheetWriter::Discard()
{
    // Closing comes before removal because workbook_close writes the file as well as freeing the
    // workbook. Both members are reset, so a second call, such as the destructor's after Fail,
    // does nothing.
    if (workbook_) {
        workbook_close(workbook_);
        workbook_ = nullptr;
        sheet_ = nullptr;
    }
    if (!tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
        tempPath_.clear();
    }
}

void TSheetWriter::Fail(const QString& reason, int error)
{
    // Cleans up before throwing. That matters in the constructor, where an exception means the
    // destructor will not run.
    Discard();
    QString text = QStringLiteral("Не удалось записать файл \"%1\"").arg(QDir::toNativeSeparators(path_));
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    else if (error != 0)
        text += QStringLiteral(" (ошибка %1)").arg(error);
    throw ESheetError(text + QLatin1Char('.'));
}

void TSheetWriter::Check(int lxwError)
{
    if (lxwError == LXW_NO_ERROR)
        return;
    // The row limit gets its own message. The number shown is one less than the sheet's rows
    // because the titles take the first.
    if (lxwError == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        Fail(QStringLiteral("в списке больше строк, чем помещается на лист (%1)").arg(LXW_ROW_MAX - 1));
    Fail(Reason(errno), lxwError);
}

void TSheetWriter::Fit(int column, int chars)
{
    // Columns may be met in any order; those not seen before start at MinWidth.
    if (column >= static_cast<int>(widths_.size()))
        widths_.resize(static_cast<size_t>(column) + 1, MinWidth);
    int& width = widths_[static_cast<size_t>(column)];
    // A column only grows, and one character is added as margin: 10 characters give 11, 2 give 3
    // and so stay at 4, and 100 are capped at 60.
    width = std::max(width, std::min(chars + 1, MaxWidth));
}

void TSheetWriter::WriteTitles(const QStringList& titles)
{
    // Keeps the title row in view while the list scrolls.
    worksheet_freeze_panes(sheet_, 1, 0);
    for (int c = 0; c < titles.size(); ++c) {
        Check(worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(c), titles[c].toUtf8().constData(), bold_));
        // Bold letters are a little wider.
        Fit(c, static_cast<int>(titles[c].size() * 1.15 + 0.5));
    }
    // Data starts below the titles, so this method must come before the first data cell.
    row_ = 1;
}

void TSheetWriter::WriteText(int column, const QString& text)
{
    // An empty text writes no cell and does not affect the column's width.
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.left(MaxCellText).toUtf8();
    Check(worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(column), utf8.constData(), nullptr));
    Fit(column, static_cast<int>(text.size()));
}

void TSheetWriter::WriteNumber(int column, double value, TNumberFormat format, const QString& shown)
{
    lxw_format* f = format == TNumberFormat::Money ? money_ : format == TNumberFormat::Rate ? rate_ : nullptr;
    Check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(column), value, f));
    // The width follows the text as shown to the user, since the cell itself stores the bare
    // number and its format.
    Fit(column, static_cast<int>(shown.size()));
}

void TSheetWriter::WriteDate(int column, const QDate& date, const QString& shown)
{
    // Invalid dates and those before the first reliable day are written as the given text, without
    // date formatting.
    if (!date.isValid() || date < SheetFirstDay) {
        WriteText(column, shown);
        return;
    }
    Check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(column),
                                 static_cast<double>(SheetEpoch.daysTo(date)), date_));
    // A date as dd.mm.yyyy has 10 characters, whatever the text in shown.
    Fit(column, 10);
}

void TSheetWriter::NextRow()
{
    ++row_;
}

void TSheetWriter::Finish()
{
    if (!workbook_)
        Fail(QStringLiteral("книга уже закрыта"));
    // Widths are set at the end, when the longest text of each column is known.
    for (size_t c = 0; c < widths_.size(); ++c)
        worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths_[c], nullptr);
    // Cleared first and saved right after the close, so the reason reported belongs to this call
    // and not to an earlier or later one.
    errno = 0;
    const lxw_error closed = workbook_close(workbook_);
    const int closeErrno = errno;
    // The close has freed the workbook even if it failed, so the pointers are dropped before Fail
    // can reach Discard and close it again.
    workbook_ = nullptr;
    sheet_ = nullptr;
    if (closed != LXW_NO_ERROR)
        Fail(Reason(closeErrno), closed);
    // The temporary name was made private to us; the workbook gets the rights of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(tempPath_).constData(), 0666 & ~mask);
    std::error_code ec;
    // Replaces an existing target in one step. If it fails, Fail removes the temporary file and
    // the old target remains.
    std::filesystem::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(path_).constData(), ec);
    if (ec)
        Fail(Reason(ec.value()), ec.value());
    // The file now belongs to the target name, so the destructor has nothing left to remove.
    tempPath_.clear();
}

} // namespace zalogar::ui
