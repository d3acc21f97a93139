/*
 * Carries a grid's list, or the rows of the calls report, into an .xlsx workbook. Export2Excel
 * runs the dialog in two steps that must keep their order: ShowModal2Excel takes the grid's
 * dataset and columns and waits for the user, then ToExcel drops the unticked columns and writes.
 * Both exports go through WriteAndOpen, which asks for the path, runs a writer passed in as a
 * callback, reports failures and opens the result. Dialogs and desktop are reached through the
 * functions in TExportShell, so a caller can replace them. The column list and the check list are
 * matched by index alone.
 */
#include "ui/Convert2Excel.h"

#include "data/DataSetModel.h"
#include "data/Errors.h"
#include "domain/Clock.h"
#include "reports/CallsReport.h"
#include "ui/DBGrid.h"
#include "ui/SheetWriter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zalogar::ui {

// ---------------------------------------------------------------------------------------------
// TListNameTitl

bool TListNameTitl::Add(const TNameAndTitle& entry)
{
    if (FieldExist(entry.Name))
        return false;
    entries_.push_back(entry);
    return true;
}

bool TListNameTitl::FieldExist(const QString& name) const
{
    return indxOf(name) >= 0;
}

// A linear scan; Add keeps the names unique, so the first match is also the only one.
int TListNameTitl::indxOf(const QString& name) const
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The one bounds check behind Del, NameField and TitleField. An empty list rejects every index, 0
// included.
const TNameAndTitle& TListNameTitl::At(int index) const
{
    if (index < 0 || index >= GetCount())
        throw EAssertionFailed(QStringLiteral("Нет столбца с номером ") + QString::number(index) +
                               Z_INFO_FN("Convert2Excel", "TListNameTitl::At"));
    return entries_[static_cast<size_t>(index)];
}

void TListNameTitl::Del(int index)
{
    // Called for its range check alone: erasing outside the vector would be undefined behaviour.
    At(index);
    entries_.erase(entries_.begin() + index);
}

QString TListNameTitl::NameField(int index) const
{
    return At(index).Name;
}

QString TListNameTitl::TitleField(int index) const
{
    return At(index).Title;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// How one exported column turns its values into cells.
struct TOutColumn
{
    enum class TKind { Text, Sum, Computed, Date, Number };
    // Stays -1 for a name the dataset does not have.
    int field = -1;
    TKind kind = TKind::Text;
    TShownForm form = TShownForm::Text;
};

// Settles the kind once per column, so the rows need only a switch. The order of the tests
// matters: a raw number with two decimals must become Sum before Number can claim it, and a
// computed text goes before the field's type. A Date field with a computed text is therefore
// Computed, as the grid shows that text and not the date.
TOutColumn OutColumn(const TDataSet& ds, const QString& name)
{
    TOutColumn c;
    c.field = ds.FieldIndex(name);
    if (c.field < 0)
        return c;
    const TFieldDef& def = ds.Field(c.field);
    c.form = ShownForm(ds, c.field);
    if (c.form != TShownForm::Text)
        c.kind = TOutColumn::TKind::Sum;
    else if (ds.HasGetText(def.Name))
        c.kind = TOutColumn::TKind::Computed;
    else if (def.Type == TFieldType::Date || def.Type == TFieldType::DateTime)
        c.kind = TOutColumn::TKind::Date;
    else if (def.IsNumeric())
        c.kind = TOutColumn::TKind::Number;
    return c;
}

// A sum or number that cannot be read as such leaves the switch and ends in the text cell at the
// bottom. Nulls differ by kind: a null date or plain number leaves the cell unwritten, while a
// null sum is refused by ShownHundredths and gets the list's text.
void WriteCell(TSheetWriter& out, int column, const TDataSet& ds, int row, const TOutColumn& c)
{
    using TKind = TOutColumn::TKind;
    switch (c.kind) {
    case TKind::Sum: {
        std::int64_t hundredths = 0;
        // Rounding to hundredths first gives the cell the figure the grid shows: 10.006 becomes
        // 1001 and is written as 10.01.
        if (ShownHundredths(ds.ValueAt(row, c.field), hundredths)) {
            out.WriteNumber(column, static_cast<double>(hundredths) / 100.0,
                            c.form == TShownForm::Money ? TSheetWriter::TNumberFormat::Money
                                                        : TSheetWriter::TNumberFormat::Rate,
                            ShownSum(hundredths, c.form));
            return;
        }
        break; // the list's own text, as the grid shows it
    }
    case TKind::Computed: {
        // A computed text that is a plain number (a debt, days overdue) is written as one; the
        // sheet's general form shows it as the grid does.
        const QString text = ds.TextAt(row, c.field);
        bool ok = false;
        // Read with the default locale: where the comma is the decimal sign, "12,5" becomes the
        // number 12.5, while "12,5 %" or an empty text does not parse and stays text.
        const double value = QLocale().toDouble(text, &ok);
        if (ok)
            out.WriteNumber(column, value, TSheetWriter::TNumberFormat::General, text);
        else
            out.WriteText(column, text);
        return;
    }
    case TKind::Date: {
        const QVariant v = ds.ValueAt(row, c.field);
        if (v.isNull())
            return;
        out.WriteDate(column, v.toDate(), ds.TextAt(row, c.field));
        return;
    }
    case TKind::Number: {
        const QVariant v = ds.ValueAt(row, c.field);
        bool ok = false;
        const double value = v.toDouble(&ok);
        // Tested before ok is looked at, so a missing number gives an empty cell and not a 0 or a
        // text.
        if (v.isNull())
            return;
        if (ok) {
            out.WriteNumber(column, value, TSheetWriter::TNumberFormat::General, ds.TextAt(row, c.field));
            return;
        }
        break;
    }
    case TKind::Text:
        break;
    }
    out.WriteText(column, ds.TextAt(row, c.field));
}

} // namespace

// A cell's column is its position in the list, so a field unknown to the dataset leaves a gap
// under its title instead of shifting the columns after it. A closed dataset gives the titles
// alone.
void WriteGridColumns(const TDataSet& dataSet, const TListNameTitl& columns, const QString& path)
{
    TSheetWriter out(path, QStringLiteral("Договоры"));
    QStringList titles;
    std::vector<TOutColumn> outColumns;
    for (int i = 0; i < columns.GetCount(); ++i) {
        titles << columns.TitleField(i);
        outColumns.push_back(OutColumn(dataSet, columns.NameField(i)));
    }
    out.WriteTitles(titles);
    // By row number: the dataset's current row, and with it the detail lists, stay where they are.
    const int rows = dataSet.Active() ? dataSet.RecordCount() : 0;
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < outColumns.size(); ++c) {
            if (outColumns[c].field >= 0)
                WriteCell(out, static_cast<int>(c), dataSet, r, outColumns[c]);
        }
        out.NextRow();
    }
    out.Finish();
}

// ---------------------------------------------------------------------------------------------
// The window

TExportShell TExportShell::Standard(const QString& caption)
{
    TExportShell s;
    s.ShowModal = [](QDialog& dialog) { return dialog.exec(); };
    // The caption is captured by value because the returned functions outlive this call.
    s.ChooseFile = [caption](QWidget* parent, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, QStringLiteral("Книга Excel (*.xlsx)"));
    };
    s.OpenFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    s.Boxes = TMessageBoxes::Standard();
    return s;
}

TFConvert2Excel::TFConvert2Excel(QWidget* owner, TExportShell shell) : QDialog(owner), shell_(std::move(shell))
{
    setObjectName(QStringLiteral("FConvert2Excel"));
    setWindowTitle(QStringLiteral("Экспорт в Excel"));
    // A single border: no resizing, and of the frame's buttons only the system menu's close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    // The widgets are made without a parent; the layout set on the dialog hands them over to it.
    ChLBox = new QListWidget;
    ChLBox->setObjectName(QStringLiteral("ChLBox"));
    ChLBox->setSelectionMode(QAbstractItemView::SingleSelection);
    B_Ok = new QPushButton(QStringLiteral("Экспорт"));
    B_Ok->setObjectName(QStringLiteral("B_Ok"));
    B_Ok->setDefault(true);
    B_Ok->setAutoDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("Отмена"));
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    // Otherwise Cancel would become the default button on taking the focus, and Enter would no
    // longer export.
    B_Cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_Ok);
    buttons->addWidget(B_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ChLBox);
    layout->addLayout(buttons);
    // The window follows its contents, so the height FillChBox sets for the list also resizes the
    // dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(B_Ok, &QPushButton::clicked, this, &TFConvert2Excel::B_OkClick);
    // Escape and the frame's close reject the window too, leaving the flag false.
    connect(B_Cancel, &QPushButton::clicked, this, &TFConvert2Excel::B_CancelClick);
    connect(ChLBox, &QListWidget::itemChanged, this, &TFConvert2Excel::UpdateOk);
}

TFConvert2Excel::~TFConvert2Excel() = default;

// Columns are taken by visual position until ColumnAt returns null, so columns the user has moved
// are listed as seen. Add drops a second column on the same field. A null grid gives an empty list
// and, through UpdateOk, a disabled export button.
bool TFConvert2Excel::ShowModal2Excel(TDBGrid* grid)
{
    dataSet_ = grid ? grid->DataSet() : nullptr;
    list_ = TListNameTitl();
    if (grid) {
        for (int v = 0; const TColumn* c = grid->ColumnAt(v); ++v)
            list_.Add({c->FieldName, c->Title});
    }
    FillChBox();
    // Reset at each showing, so that an earlier answer cannot count for this one.
    result_ = false;
    if (shell_.ShowModal)
        shell_.ShowModal(*this);
    else
        exec();
    return result_;
}

// Rebuilds the items in list order: item i stands for entry i, which DelUnCheck relies on.
void TFConvert2Excel::FillChBox()
{
    // Setting flags and ticks emits itemChanged, which would run UpdateOk on a half-filled list;
    // it is called once at the end instead.
    const QSignalBlocker block(ChLBox);
    ChLBox->clear();
    for (int i = 0; i < list_.GetCount(); ++i) {
        auto* item = new QListWidgetItem(list_.TitleField(i), ChLBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // Every title in view, up to twenty; wide enough for the caption too.
    const int rows = std::clamp(list_.GetCount(), 6, 20);
    // Without items there is no row to measure, so the height is estimated from the font.
    const int rowHeight = ChLBox->count() > 0 ? ChLBox->sizeHintForRow(0) : ChLBox->fontMetrics().height() + 4;
    ChLBox->setFixedHeight(rows * rowHeight + 2 * ChLBox->frameWidth() + 4);
    ChLBox->setMinimumWidth(std::max(320, ChLBox->sizeHintForColumn(0) + 40));
    if (ChLBox->count() > 0)
        ChLBox->setCurrentRow(0);
    UpdateOk();
}

void TFConvert2Excel::UpdateOk()
{
    // With nothing ticked there is nothing to write.
    bool any = false;
    for (int i = 0; i < ChLBox->count() && !any; ++i)
        any = ChLBox->item(i)->checkState() == Qt::Checked;
    B_Ok->setEnabled(any);
}

// Runs from the end because a removal shifts the entries behind it. With A, B, C and only C
// ticked, i=1 removes B and i=0 removes A. Counting upwards, removing A would move C to index 1,
// and C would go in place of B.
void TFConvert2Excel::DelUnCheck()
{
    for (int i = ChLBox->count() - 1; i >= 0; --i) {
        if (ChLBox->item(i)->checkState() != Qt::Checked && i < list_.GetCount())
            list_.Del(i);
    }
    FillChBox();
}

QString TFConvert2Excel::ProposedFile(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown or not exist; the home folder then takes its place.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    const QString file = QStringLiteral("%1 %2.xlsx").arg(name, TClock::Today().toString(QStringLiteral("yyyy-MM-dd")));
    return QDir(dir).filePath(file);
}

namespace {

// Asks for the file (proposing `proposed`), writes it with write(path) and opens it; every
// failure is told in a box. The written file's absolute path, or empty.
QString WriteAndOpen(QWidget* owner, const TExportShell& shell, const QString& proposed,
                     const std::function<void(const QString& path)>& write)
{
    // A shell without ChooseFile counts as a cancelled dialog.
    QString path = shell.ChooseFile ? shell.ChooseFile(owner, proposed) : QString();
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");

    try {
        // Qt stacks override cursors, so each handler below pops the one pushed here, and does so
        // before its box opens, which would otherwise show the wait cursor.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        write(path);
        QGuiApplication::restoreOverrideCursor();
    } catch (const Exception& e) {
        QGuiApplication::restoreOverrideCursor();
        if (shell.Boxes.Error)
            shell.Boxes.Error(owner, e.Message());
        return {};
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        if (shell.Boxes.Error)
            shell.Boxes.Error(owner, QStringLiteral("Не удалось записать файл \"%1\": %2.")
                                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what())));
        return {};
    }
    const QString written = QFileInfo(path).absoluteFilePath();
    // By now the file is complete, so a failure to open it is a warning and the path is still
    // returned.
    if (!shell.OpenFile || !shell.OpenFile(written)) {
        if (shell.Boxes.Warning)
            shell.Boxes.Warning(owner, QStringLiteral("Список записан в файл\n%1\n\nПрограмма для открытия таблиц не "
                                                      "найдена; откройте файл в ней сами.")
                                           .arg(QDir::toNativeSeparators(written)));
    }
    return written;
}

} // namespace

// The old path is cleared first, so WrittenFile() is empty after a cancel or a failure.
void TFConvert2Excel::ToExcel()
{
    written_.clear();
    DelUnCheck();
    // Export2Excel calls this after the dialog has closed, so boxes are attached to the parent
    // window where there is one.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    if (list_.GetCount() == 0 || !dataSet_) {
        if (shell_.Boxes.Error)
            shell_.Boxes.Error(owner, QStringLiteral("Не выбран ни один столбец для экспорта."));
        return;
    }
    written_ = WriteAndOpen(owner, shell_, ProposedFile(),
                            [this](const QString& path) { WriteGridColumns(*dataSet_, list_, path); });
}

void TFConvert2Excel::B_OkClick()
{
    // ShowModal2Excel returns this flag and ignores the dialog's own result code.
    result_ = true;
    accept();
}

void TFConvert2Excel::B_CancelClick()
{
    reject();
}

void TFConvert2Excel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base handler may place the dialog over its parent, so the centring comes after it. The
    // available geometry leaves out task bars and panels.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// ---------------------------------------------------------------------------------------------

void Export2Excel(TDBGrid* grid, const TExportShell& shell)
{
    QWidget* owner = grid ? grid->window() : nullptr;
    // The form outlives its window's closing, so ToExcel can still read the ticks.
    TFConvert2Excel form(owner, shell);
    if (form.ShowModal2Excel(grid))
        form.ToExcel();
}

void WriteCalls(const std::vector<report::TCallRow>& rows, const QString& path)
{
    TSheetWriter out(path, QStringLiteral("Клиенты для обзвона"));
    out.WriteTitles({QStringLiteral("№"), QStringLiteral("Договор"), QStringLiteral("Клиент"),
                     QStringLiteral("Телефон"), QStringLiteral("Просрочка, дней"), QStringLiteral("Долг на сегодня")});
    const QLocale locale;
    int n = 0;
    for (const report::TCallRow& r : rows) {
        ++n;
        out.WriteNumber(0, n, TSheetWriter::TNumberFormat::General, QString::number(n));
        out.WriteText(1, r.number);
        out.WriteText(2, r.clientName);
        out.WriteText(3, r.phone);
        out.WriteNumber(4, r.daysOverdue, TSheetWriter::TNumberFormat::General, QString::number(r.daysOverdue));
        // owed is in hundredths: 123450 is written as 1234.5.
        out.WriteNumber(5, static_cast<double>(r.owed) / 100.0, TSheetWriter::TNumberFormat::Money,
                        ShownSum(r.owed, TShownForm::Money));
        out.NextRow();
    }
    out.Finish();
}

QString ExportCalls(QWidget* owner, const std::vector<report::TCallRow>& rows, const TExportShell& shell)
{
    return WriteAndOpen(owner, shell, TFConvert2Excel::ProposedFile(QStringLiteral("Клиенты для обзвона")),
                        [&](const QString& path) { WriteCalls(rows, path); });
}

} // namespace zalogar::ui
