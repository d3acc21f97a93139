#pragma once
// A read-mostly grid over one dataset with a list's column set: a row indicator, title clicks
// routed to a sort callback, a column menu on the title row, and fixed (non-scrolling)
// columns at the left. The fixed block is a second view laid over the left edge of the grid,
// sharing its model, selection and row heights.

#include "data/DataSetModel.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

namespace zalogar::ui {

// How the grids show a field: sums listed in currency units (numbers with two decimals) in the
// money form, rates (the *_PERC columns) in it without the currency; anything else, and a
// value that holds no number, as the dataset's text.
enum class TShownForm { Text, Money, Rate };
TShownForm ShownForm(const TDataSet& dataSet, int field);
// The hundredths of a value shown in the money or rate form; false when it holds no number.
bool ShownHundredths(const QVariant& value, std::int64_t& hundredths);
QString ShownSum(std::int64_t hundredths, TShownForm form);
// The text a grid shows in a cell of a dataset model.
QString ShownText(const TDataSetModel& model, int row, int column);

// The row indicator: a narrow vertical header with an arrow at the current row.
class TRowIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit TRowIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    // Shows the dataset with a copy of the columns; nullptr unbinds. The fixed block is kept.
    void Bind(TDataSet* dataSet, const TColumns& columns);
    TDataSet* DataSet() const { return dataSet_; }
    TDataSetModel* DataModel() const { return model_; }

    // Number of fixed columns at the left.
    int FixedCount() const { return fixed_; }
    void SetFixedCount(int count);
    // "Фиксировать": a column at visual position i ≥ FixedCount() moves to position FixedCount()
    // and the block grows by one; a column already fixed is left alone. True when it changed.
    bool FixColumn(int visual);
    // "Освободить": a fixed column (i ≤ FixedCount() − 1) moves to position FixedCount() − 1 and
    // the block shrinks by one; a column that is not fixed is left alone.
    bool FreeColumn(int visual);
    // Field names in visual (shown) order.
    QStringList VisualFields() const;
    // The column shown at visual position i.
    const TColumn* ColumnAt(int visual) const;
    // Sum of the widths the shown columns need (before they are widened to fill the grid).
    int ColumnsWidth() const;
    // The text painted in row `row` (0-based) at visual position `visual`.
    QString ShownText(int row, int visual) const;

    // Title clicks: the clicked column (logical index into the bound column set).
    void SetTitleClick(std::function<void(const TColumn&)> onClick) { titleClick_ = std::move(onClick); }

    // The fixed block (for tests and for geometry); hidden while no column is fixed.
    QTableView* FixedView() const { return frozen_; }

    // Stores the cell being edited into the model / drops it.
    void PostEditor();
    bool Editing() const { return state() == EditingState; }
    void CancelEditor();

    // 0-based current row of the grid; -1 when none.
    int CurrentRow() const;

signals:
    // A right button released over the title row: the visual column under the mouse.
    void TitleMenuRequested(int visual, const QPoint& globalPos);
    // Enter or double click on a row.
    void RowActivated();
    // A printable key typed in the grid (not consumed by the grid).
    void TextTyped(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    QWidget* OpenEditor() const;
    void UpdateFrozen();
    void UpdateFrozenGeometry();
    void SyncFromDataSet();
    void ApplyWidths();
    void FitWidths();
    int ShownWidth(int column) const;
    int FixedWidth() const;

    QPointer<TDataSet> dataSet_;
    TDataSetModel* model_ = nullptr;
    QTableView* frozen_ = nullptr;
    int fixed_ = 0;
    bool syncing_ = false;
    std::vector<int> natural_; // widths the columns need, by logical index
    bool fitting_ = false;
    bool titlePressed_ = false;
    bool userSized_ = false; // a column was resized by hand: no more fitting until the next Bind
    std::function<void(const TColumn&)> titleClick_;
};

} // namespace zalogar::ui
