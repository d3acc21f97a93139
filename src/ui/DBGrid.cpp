/*
 * Shows a dataset as a table whose leading columns can stand still while the others scroll
 * sideways. The still block is a second table view laid over the grid's left part; it shares the
 * model and selection, and signals keep column widths and vertical scrolling equal in both. Bind
 * attaches a dataset, after which the current cell and the dataset's record follow each other,
 * with syncing_ stopping the echo. Column widths come from the font and are stretched to fill the
 * grid until the user drags one, which sets userSized_. The free functions at the top decide how a
 * value reads, for painting and for the Excel export alike.
 */
#include "ui/DBGrid.h"

#include "data/DataSetModel.h"
#include "domain/MoneyText.h"
#include "ui/ErrorDisplay.h"
#include "ui/GridEditors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>

#include <cmath>

namespace zalogar::ui {

// A numeric field with exactly two decimals counts as a sum, and its name picks the form: a name
// ending in "_PERC", in any letter case, is a rate, the others are money. An index of -1 from a
// failed lookup gives Text, so callers need not test it.
TShownForm ShownForm(const TDataSet& dataSet, int field)
{
    if (field < 0 || field >= dataSet.FieldCount())
        return TShownForm::Text;
    const TFieldDef& def = dataSet.Field(field);
    // A column whose text the list computes keeps that text: only raw values are formatted.
    if (!def.IsNumeric() || def.Scale != 2 || dataSet.HasGetText(def.Name))
        return TShownForm::Text;
    return def.Name.endsWith(QStringLiteral("_PERC"), Qt::CaseInsensitive) ? TShownForm::Rate : TShownForm::Money;
}

// Returns false for a null or non-numeric value and leaves hundredths untouched. Rounds to the
// nearest hundredth, halves away from zero: 12.346 gives 1235 and -0.126 gives -13.
bool ShownHundredths(const QVariant& value, std::int64_t& hundredths)
{
    bool ok = false;
    const double units = value.toDouble(&ok);
    if (value.isNull() || !ok)
        return false;
    hundredths = static_cast<std::int64_t>(std::llround(units * 100.0));
    return true;
}

QString ShownSum(std::int64_t hundredths, TShownForm form)
{
    return form == TShownForm::Rate ? GroupedDecimals(hundredths) : GroupedMoney(hundredths);
}

// Null sums and columns that are no sums fall back to the dataset's own text. The column is
// checked here but the row is not: callers pass a row that exists.
QString ShownText(const TDataSetModel& model, int row, int column)
{
    const TDataSet* ds = model.DataSet();
    if (!ds || column < 0 || column >= model.Columns().Count())
        return {};
    const int f = ds->FieldIndex(model.Column(column).FieldName);
    const TShownForm form = ShownForm(*ds, f);
    std::int64_t hundredths = 0;
    if (form != TShownForm::Text && ShownHundredths(ds->ValueAt(row, f), hundredths))
        return ShownSum(hundredths, form);
    return ds->TextAt(row, f);
}

TRowIndicator::TRowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TRowIndicator::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setWidth(14);
    return s;
}

// Draws the bare section, without the row number a vertical header normally carries, and marks the
// current row with a triangle. The row is read from the parent view at paint time, so the grid has
// to repaint this header whenever its current row changes.
void TRowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        const QPointF c = QRectF(rect).center();
        // Points right: around a centre of (7, 10) the corners are (4, 6), (10, 10) and (4, 14).
        const QPointF tri[3] = {{c.x() - 3, c.y() - 4}, {c.x() + 3, c.y()}, {c.x() - 3, c.y() + 4}};
        painter->drawPolygon(tri, 3);
        painter->restore();
    }
}

namespace {

// The grid shows cells as ShownText does; a text cut by its column shows whole in a tooltip.
class TNumberDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A text cell takes at most its column's declared length.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const auto* model = qobject_cast<const TDataSetModel*>(index.model());
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Editors other than a line edit, such as one for dates, pass through unchanged, as does a
        // null editor. A length of 0 or less sets no limit.
        if (line && model && model->DataSet()) {
            if (const int length = model->DataSet()->MaxLength(model->Column(index.column()).FieldName); length > 0)
                line->setMaxLength(length);
        }
        return editor;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Approximates the space the style leaves on both sides of the text. With a focus margin
        // of 2 this is 6, so a text 96 wide counts as cut in a cell 100 wide.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        if (!opt.text.isEmpty() && opt.fontMetrics.horizontalAdvance(opt.text) + margin > opt.rect.width()) {
            QToolTip::showText(event->globalPos(), opt.text, view, opt.rect);
            return true;
        }
        // Removes a tip still open from a neighbouring cell; returning true keeps the default
        // handler from showing one of its own.
        QToolTip::hideText();
        return true;
    }

protected:
    // The base call fills in font, colours and the model's text; just the text is replaced
    // afterwards. helpEvent measures through this method too, so the tooltip test sees the same
    // string as the painter.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const TDataSetModel*>(index.model());
        if (!model || !model->DataSet())
            return;
        // Painting has nowhere to send an error; the cell keeps the model's text.
        try {
            option->text = ui::ShownText(*model, index.row(), index.column());
        } catch (const std::exception&) {
        }
    }
};

void StyleView(QTableView* v)
{
    v->setVerticalHeader(new TRowIndicator(v));
    // Both views derive the height from their font in the same way, which keeps their rows level.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setMinimumSectionSize(v->fontMetrics().height() + 2);
    v->horizontalHeader()->setSectionsClickable(true);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->horizontalHeader()->setMinimumSectionSize(16);
    v->horizontalHeader()->setStretchLastSection(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setShowGrid(true);
    v->setWordWrap(false);
    v->setAlternatingRowColors(false);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroll value counts rows, so a value handed from one view to the other means the same
    // row in both.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setItemDelegate(new TNumberDelegate(v));
}

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    StyleView(this);
    frozen_ = new QTableView(this);
    StyleView(frozen_);
    frozen_->setObjectName(QStringLiteral("FixedView"));
    // The keyboard stays with the grid; clicks on the block are handed over further down.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setStyleSheet(
        QStringLiteral("QTableView#FixedView { border: none; border-right: 2px solid palette(mid); }"));
    frozen_->hide();
    // The block has to lie above the grid's viewport, which would otherwise cover it.
    viewport()->stackUnder(frozen_);

    // Linked both ways without looping: setting a scroll bar to the value it already has emits
    // nothing.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Rows read while the grid shows them (a list read a packet at a time) widen the grid's range
    // first; the fixed block follows at once, or it would pull the grid back into its old range.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setRange);
    // A new width counts as the user's only while the left button is held on a title
    // (titlePressed_, kept by eventFilter) and FitWidths is not at work (fitting_). Comparing the
    // sizes ends the exchange between the two headers after one round.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!fitting_ && titlePressed_)
            userSized_ = true;
        if (frozen_->columnWidth(logical) != size)
            frozen_->setColumnWidth(logical, size);
        UpdateFrozenGeometry();
    });
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // The columns outside the fixed block are hidden there (width 0); the grid keeps its own.
        if (size == 0 || frozen_->isColumnHidden(logical))
            return;
        if (columnWidth(logical) != size)
            setColumnWidth(logical, size);
        UpdateFrozenGeometry();
    });
    // Row heights go one way, from the grid to the block.
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });

    // Serves both headers. The logical index names the model's column wherever it has been moved.
    // Exceptions end here because Qt does not support throwing out of a slot into its event loop.
    auto onTitle = [this](int logical) {
        if (!titleClick_ || !model_ || logical < 0 || logical >= model_->Columns().Count())
            return;
        // Copied: sorting reopens the list, which may rebuild the model.
        const TColumn column = model_->Column(logical);
        try {
            titleClick_(column);
        } catch (...) {
            ShowCurrentException();
        }
    };
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, onTitle);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, onTitle);
    // A header's mouse events arrive at its viewport, so the filter is installed there and not on
    // the header.
    horizontalHeader()->viewport()->installEventFilter(this);
    frozen_->horizontalHeader()->viewport()->installEventFilter(this);
    connect(this, &QTableView::doubleClicked, this, &TDBGrid::RowActivated);
    connect(frozen_, &QTableView::doubleClicked, this, &TDBGrid::RowActivated);
    // The block takes no focus itself, so a click in it makes the cell current in the grid and
    // moves the focus there.
    connect(frozen_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        setCurrentIndex(index);
        setFocus();
    });
}

TDBGrid::~TDBGrid() = default;

// May be called again with other columns or another dataset; a null dataset leaves the grid
// without a model.
void TDBGrid::Bind(TDataSet* dataSet, const TColumns& columns)
{
    TDataSetModel* old = model_;
    dataSet_ = dataSet;
    model_ = dataSet ? new TDataSetModel(dataSet, columns, this) : nullptr;
    // The order counts: setModel gives the grid a new selection model, which the block must then
    // share for one selection to show in both. The old model is deleted last, when neither view
    // uses it.
    setModel(model_);
    frozen_->setModel(model_);
    frozen_->setSelectionModel(selectionModel());
    delete old;
    if (model_) {
        connect(model_, &QAbstractItemModel::modelReset, this, [this] {
            // The fields are known once the dataset has opened.
            SetColumnEditors(this, model_);
            SetColumnEditors(frozen_, model_);
            // Widths the user set by hand survive a refresh of the rows.
            if (!userSized_)
                ApplyWidths();
            // A reset drops the view's current cell, so after the block is rebuilt the row is
            // taken from the dataset again.
            UpdateFrozen();
            SyncFromDataSet();
        });
        connect(dataSet, &TDataSet::CurrentChanged, this, &TDBGrid::SyncFromDataSet);
        // The failure arrives as a stored exception; it is rethrown to become the current one,
        // which ShowCurrentException needs.
        connect(model_, &TDataSetModel::FetchFailed, this, [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                ShowCurrentException();
            }
        });
    }
    // A new column set starts without a fixed block that may no longer fit it.
    fixed_ = std::min(fixed_, model_ ? model_->columnCount() : 0);
    SetColumnEditors(this, model_);
    SetColumnEditors(frozen_, model_);
    // Must come before ApplyWidths: FitWidths does nothing while this flag is set.
    userSized_ = false;
    ApplyWidths();
    UpdateFrozen();
    SyncFromDataSet();
}

// Needs a model; ApplyWidths checks for it.
int TDBGrid::ShownWidth(int column) const
{
    // The lists give widths for a small 8-point font; this font is wider, so the widths grow
    // with it, and no column is narrower than its title or a whole date.
    const QFontMetrics fm = fontMetrics();
    const double scale = std::max(1.0, fm.averageCharWidth() / 5.0);
    // With an average character width of 7 the scale is 1.4, and a list width of 100 becomes 140.
    // The scale does not go below 1, so a narrow font leaves the list's widths as they are.
    int w = int(std::lround(model_->ColumnWidth(column) * scale));
    const QFontMetrics hm(horizontalHeader()->font());
    w = std::max(w, hm.horizontalAdvance(model_->Column(column).Title) + 12);
    if (const TDataSet* ds = model_->DataSet()) {
        const int f = ds->FieldIndex(model_->Column(column).FieldName);
        if (f >= 0 && (ds->Field(f).Type == TFieldType::Date || ds->Field(f).Type == TFieldType::DateTime))
            w = std::max(w, fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 10);
        else if (f >= 0 && ds->Field(f).IsNumeric() && ds->Field(f).Scale == 2)
            w = std::max(w, fm.horizontalAdvance(QStringLiteral("00,00")) + 12);
    }
    return w;
}

// natural_ keeps the unstretched widths by logical column, so each resize starts from them instead
// of stretching widths already stretched.
void TDBGrid::ApplyWidths()
{
    natural_.clear();
    if (!model_)
        return;
    for (int i = 0; i < model_->columnCount(); ++i)
        natural_.push_back(ShownWidth(i));
    FitWidths();
}

// The size comparison stops the work when natural_ does not match the model's columns. Columns
// wider than the viewport get no extra and keep their natural widths, and the grid scrolls.
void TDBGrid::FitWidths()
{
    if (!model_ || userSized_ || int(natural_.size()) != model_->columnCount())
        return;
    // Columns narrower together than the grid share the spare width in proportion to their
    // own, so that no half of the grid stays empty while long names are cut.
    int sum = 0;
    int last = -1;
    for (int i = 0; i < int(natural_.size()); ++i)
        if (!isColumnHidden(i)) {
            sum += natural_[size_t(i)];
            last = i;
        }
    const int available = viewport()->width();
    const int extra = sum > 0 && sum < available ? available - sum : 0;
    // Marks the width changes below as the grid's own, so that the resize handler does not take
    // them for the user's.
    fitting_ = true;
    int given = 0;
    for (int i = 0; i < int(natural_.size()); ++i) {
        int w = natural_[size_t(i)];
        if (extra > 0 && !isColumnHidden(i)) {
            // The last visible column takes what rounding left over. Widths 100 and 200 in a
            // viewport of 400 share 100: the first gets 33, the last 67, together exactly 400. The
            // product is taken in 64 bits so that it cannot overflow an int.
            const int add = i == last ? extra - given : int(std::int64_t(extra) * w / sum);
            given += add;
            w += add;
        }
        if (columnWidth(i) != w)
            setColumnWidth(i, w);
        if (frozen_->columnWidth(i) != w)
            frozen_->setColumnWidth(i, w);
    }
    fitting_ = false;
}

void TDBGrid::SyncFromDataSet()
{
    if (!model_ || !dataSet_ || syncing_)
        return;
    // Records count from 1 and model rows from 0. A closed dataset, or an empty one with RecNo 0,
    // gives -1, and the selection is left alone.
    const int row = dataSet_->Active() ? dataSet_->RecNo() - 1 : -1;
    // Keeps currentChanged from writing the row straight back to the dataset.
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = model_->index(row, std::max(0, col));
        // The current column is kept, so moving between records does not throw the user back to
        // the first one. If the cell is already current but its row is not selected, the selection
        // alone is restored.
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else if (!selectionModel()->isRowSelected(row, QModelIndex()))
            selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    syncing_ = false;
    verticalHeader()->viewport()->update();
    frozen_->verticalHeader()->viewport()->update();
}

// The way back from SyncFromDataSet: a cell made current in the grid moves the dataset. The
// repaints come before the early return, since the row mark has to follow moves from either side.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    frozen_->viewport()->update();
    frozen_->verticalHeader()->viewport()->update();
    if (syncing_ || !dataSet_ || !current.isValid())
        return;
    // Moving sideways within a row changes the cell but not the record, so the dataset is left
    // alone.
    if (dataSet_->RecNo() != current.row() + 1) {
        syncing_ = true;
        try {
            // Moving the master re-reads its details; a failure there ends only this move.
            dataSet_->SetRecNo(current.row() + 1);
        } catch (...) {
            // Reset on failure as well; left set, it would stop the grid from following the
            // dataset, and the dataset from following the grid.
            syncing_ = false;
            ShowCurrentException();
            return;
        }
        syncing_ = false;
    }
}

// Climbs from the focused widget to the direct child of the viewport, because in a compound
// editor, such as a date field, an inner line edit holds the focus. Returns null when no cell is
// being edited or the focus is outside the editor.
QWidget* TDBGrid::OpenEditor() const
{
    if (state() != EditingState)
        return nullptr;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->parentWidget() == viewport())
            return w;
    return nullptr;
}

void TDBGrid::PostEditor()
{
    if (QWidget* editor = OpenEditor()) {
        // Committed before closing, as closing disposes of the editor and its text. NoHint keeps
        // the view from opening the next cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Closes without commitData, so the typed text does not reach the model.
void TDBGrid::CancelEditor()
{
    if (QWidget* editor = OpenEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

int TDBGrid::CurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void TDBGrid::SetFixedCount(int count)
{
    const int columns = model_ ? model_->columnCount() : 0;
    // With three columns a request for five fixes three, and a negative one fixes none.
    fixed_ = std::clamp(count, 0, columns);
    UpdateFrozen();
}

// Moves the column to the end of the block and then counts it in: with two fixed, the column at
// position 5 goes to position 2 and the count becomes 3. Both headers make the same move, as their
// orders must stay equal. A column already fixed is refused.
bool TDBGrid::FixColumn(int visual)
{
    const int columns = model_ ? model_->columnCount() : 0;
    if (visual < fixed_ || visual >= columns)
        return false;
    horizontalHeader()->moveSection(visual, fixed_);
    frozen_->horizontalHeader()->moveSection(visual, fixed_);
    ++fixed_;
    UpdateFrozen();
    return true;
}

// The count drops first, so that it names the target: with three fixed, freeing position 0 moves
// that column to position 2, now the first place outside the block.
bool TDBGrid::FreeColumn(int visual)
{
    if (visual < 0 || visual > fixed_ - 1)
        return false;
    --fixed_;
    horizontalHeader()->moveSection(visual, fixed_);
    frozen_->horizontalHeader()->moveSection(visual, fixed_);
    UpdateFrozen();
    return true;
}

QStringList TDBGrid::VisualFields() const
{
    QStringList fields;
    if (!model_)
        return fields;
    for (int v = 0; v < model_->columnCount(); ++v)
        fields << model_->Column(horizontalHeader()->logicalIndex(v)).FieldName;
    return fields;
}

// The null past the end is what ends the column loop in ShowModal2Excel. Do not keep the pointer
// across Bind, which deletes the model.
const TColumn* TDBGrid::ColumnAt(int visual) const
{
    if (!model_ || visual < 0 || visual >= model_->columnCount())
        return nullptr;
    return &model_->Column(horizontalHeader()->logicalIndex(visual));
}

// Before the user has sized a column this sums the natural widths, so the answer does not grow
// with the stretching to the viewport.
int TDBGrid::ColumnsWidth() const
{
    int w = 0;
    if (model_)
        for (int i = 0; i < model_->columnCount(); ++i)
            if (!isColumnHidden(i))
                w += !userSized_ && i < int(natural_.size()) ? natural_[size_t(i)] : columnWidth(i);
    return w;
}

QString TDBGrid::ShownText(int row, int visual) const
{
    if (!model_ || row < 0 || row >= model_->rowCount() || visual < 0 || visual >= model_->columnCount())
        return {};
    const QModelIndex index = model_->index(row, horizontalHeader()->logicalIndex(visual));
    // A column given another delegate does not paint through ShownText, so its display text comes
    // from the model. The cast is dynamic_cast because TNumberDelegate has no Q_OBJECT macro.
    if (dynamic_cast<const TNumberDelegate*>(itemDelegateForIndex(index)))
        return ui::ShownText(*model_, row, index.column());
    return index.data(Qt::DisplayRole).toString();
}

int TDBGrid::FixedWidth() const
{
    int w = 0;
    for (int v = 0; v < fixed_; ++v)
        w += columnWidth(horizontalHeader()->logicalIndex(v));
    return w;
}

void TDBGrid::UpdateFrozen()
{
    if (!model_ || fixed_ == 0) {
        frozen_->hide();
        return;
    }
    // The block holds the model's full set of columns and hides those whose visual place is
    // outside the fixed count.
    for (int l = 0; l < model_->columnCount(); ++l)
        frozen_->setColumnHidden(l, horizontalHeader()->visualIndex(l) >= fixed_);
    // Shown before it is placed, since UpdateFrozenGeometry skips a hidden block.
    frozen_->show();
    UpdateFrozenGeometry();
}

void TDBGrid::UpdateFrozenGeometry()
{
    if (!frozen_->isVisibleTo(this))
        return;
    // The block brings its own two headers, so it starts at the frame's corner and covers the
    // grid's headers too: a row header of 14 and fixed columns of 200 make it 214 wide.
    frozen_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width() + FixedWidth(),
                         viewport()->height() + horizontalHeader()->height());
    frozen_->verticalHeader()->setFixedWidth(verticalHeader()->width());
    frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Before the geometry, because the block's width is the sum of the widths set here.
    FitWidths();
    UpdateFrozenGeometry();
}

void TDBGrid::keyPressEvent(QKeyEvent* event)
{
    // While a cell is being edited Enter goes on to the base class; otherwise it activates the
    // current row and is accepted, so it does not travel on to the window.
    if (state() != EditingState && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit RowActivated();
        event->accept();
        return;
    }
    const QString text = event->text();
    if (state() != EditingState && !text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit TextTyped(text);
        // The base class sees the key only where typing may open an editor; elsewhere its built-in
        // keyboard search would move the current row.
        if (editTriggers() & AnyKeyPressed)
            QTableView::keyPressEvent(event);
        else
            event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A list read a packet at a time: Ctrl+End goes to the last row there is, not the last one
    // read, and a step down from the rows read reads the next packet first.
    if (model_ && dataSet_ && !dataSet_->AllFetched()) {
        try {
            if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier)) {
                dataSet_->FetchAll();
            } else if (cursorAction == MoveDown || cursorAction == MovePageDown || cursorAction == MoveNext) {
                // Rows that fit in the viewport, at least one; the inner max avoids a division by
                // zero.
                const int page = std::max(1,
                                          viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
                // Reads ahead when a page from here would reach the end: at row 80 with 20 rows a
                // page, 80 + 20 + 1 = 101 passes the 100 rows read. A single step down uses the
                // same margin.
                if (currentIndex().row() + page + 1 >= model_->rowCount())
                    dataSet_->FetchMore();
            }
            // The rows just read count in the scroll range before the move scrolls to its row.
            updateGeometries();
        } catch (...) {
            // After a failed read the move still goes ahead, among the rows already there.
            ShowCurrentException();
        }
    }
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // Keep a cell that scrolls left visible beside the fixed block rather than under it.
    if (fixed_ > 0 && cursorAction == MoveLeft && current.isValid() &&
        horizontalHeader()->visualIndex(current.column()) >= fixed_) {
        const int x = visualRect(current).topLeft().x();
        if (x < FixedWidth()) {
            // With a block 200 wide and a cell at x = 150 the scroll value drops by 50, which
            // brings the cell out to 200. This counts in pixels, as StyleView's horizontal scroll
            // mode does.
            const int newValue = horizontalScrollBar()->value() + x - FixedWidth();
            horizontalScrollBar()->setValue(newValue);
        }
    }
    return current;
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (fixed_ > 0 && index.isValid() && horizontalHeader()->visualIndex(index.column()) < fixed_) {
        // A fixed column is always visible: scroll vertically only.
        QTableView::scrollTo(
            model_->index(index.row(), horizontalHeader()->logicalIndex(fixed_ < model_->columnCount() ? fixed_ : 0)),
            hint);
        return;
    }
    QTableView::scrollTo(index, hint);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    const bool onTitles = watched == horizontalHeader()->viewport() ||
                          watched == frozen_->horizontalHeader()->viewport();
    // The filter runs before the header handles the event, so the flag is already set when a drag
    // sends its first resize. Double-clicks count too, as one on a title's edge can also change a
    // width.
    if (onTitles && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        titlePressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (onTitles && event->type() == QEvent::MouseButtonRelease)
        titlePressed_ = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        QHeaderView* header = nullptr;
        if (watched == horizontalHeader()->viewport())
            header = horizontalHeader();
        else if (watched == frozen_->horizontalHeader()->viewport())
            header = frozen_->horizontalHeader();
        // The request carries the visual position, which FixColumn, FreeColumn and ColumnAt take.
        // A click beyond the last title gives -1 and asks for no menu, but the release is consumed
        // all the same.
        if (header && me->button() == Qt::RightButton) {
            const int visual = header->visualIndexAt(int(me->position().x()));
            if (visual >= 0)
                emit TitleMenuRequested(visual, me->globalPosition().toPoint());
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace zalogar::ui
