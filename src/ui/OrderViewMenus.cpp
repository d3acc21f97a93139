/*
 * Builds the menu bar, tool bar and column menus of the main window from its existing actions and
 * wires the grids to those actions. Menus, buttons and grid events end in the same QAction, so
 * enabling or hiding an action affects each way of reaching it. The actions must therefore exist
 * before these methods run. The column menus share menuGrid_ and menuColumn_, which ShowColumnMenu
 * fills just before a menu appears and the menu's commands read when chosen.
 */
#include "ui/OrderView.h"

#include "ui/DBGrid.h"
#include "ui/widgets/Named.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zalogar::ui {

namespace {

// A flat tool-bar button bound to an action; its own (wrapped) text, the action's hint,
// visibility and enabled state.
class TActionButton : public QToolButton
{
public:
    // The button copies the action's state once at construction and again whenever the action
    // reports a change. It needs a parent: setVisible(true) on a widget without one would open it
    // as a separate window.
    TActionButton(QAction* action, const QString& text, QWidget* parent) : QToolButton(parent)
    {
        setText(text);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        setFocusPolicy(Qt::NoFocus);
        // The name is derived from the action's, so the action has to be named before the button
        // is made.
        setObjectName(action->objectName() + QStringLiteral("Button"));
        // A little smaller than the menus' font and no wider than the text needs, so that all
        // four sections fit the window at its design width of 746 pixels.
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        // The smaller font is set before the measuring below, because fontMetrics() must describe
        // the font the text is drawn with.
        setFont(f);
        // The widest line plus 10 pixels decides, with 60 as the minimum: a widest line of 45
        // gives 55 and so 60, one of 80 gives 90. The height leaves room for two lines and is at
        // least 40: a font height of 14 gives 36 and so 40, one of 18 gives 44.
        int width = 60;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, fontMetrics().horizontalAdvance(line) + 10);
        setFixedSize(width, std::max(40, 2 * fontMetrics().height() + 8));
        auto sync = [this, action] {
            setEnabled(action->isEnabled());
            setVisible(action->isVisible());
            setToolTip(action->statusTip());
            setStatusTip(action->statusTip());
        };
        // The first call takes over the present state, since changed() reports later changes only.
        sync();
        connect(action, &QAction::changed, this, sync);
        // A click goes through trigger(), so the button holds no command of its own and a disabled
        // action does nothing.
        connect(this, &QToolButton::clicked, action, &QAction::trigger);
    }
};

QWidget* ToolSection(const QString& title, const QList<TActionButton*>& buttons)
{
    // Created without a parent; the tool bar takes ownership when the section is passed to
    // addWidget.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(2, 0, 2, 0);
    v->setSpacing(0);
    auto* caption = new QLabel(title);
    QFont f = caption->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    caption->setFont(f);
    caption->setAlignment(Qt::AlignCenter);
    // Disabling the caption merely greys it out; it has no effect on the buttons beneath.
    caption->setEnabled(false);
    v->addWidget(caption);
    auto* h = new QHBoxLayout;
    h->setSpacing(0);
    for (TActionButton* b : buttons)
        h->addWidget(b);
    // Attaching the row to the section's layout also makes the section widget the parent of the
    // buttons, which were created as children of the tool bar.
    v->addLayout(h);
    return w;
}

} // namespace

void TViewContractsForm::BuildMenu()
{
    QMenuBar* bar = menuBar();
    // nullptr stands for a separator.
    auto menu = [bar](const QString& title, const QList<QAction*>& items) {
        QMenu* m = bar->addMenu(title);
        for (QAction* a : items) {
            if (a)
                m->addAction(a);
            else
                m->addSeparator();
        }
        m->setToolTipsVisible(false);
        return m;
    };
    menu(QStringLiteral("Приложение"),
         {LockAppAct, ReloginAct, ReconnectAct, nullptr, ShowSettingsAct, nullptr, ExitAct});
    menu(QStringLiteral("Договоры"),
         {CreateContractAct, EditContractAct, DeleteContractAct, nullptr, AddOpAct, EditOpAct, DeleteOpAct, nullptr,
          AddToSaleAct, EditToSaleAct, DeleteToSaleAct, nullptr, AddSaleAct, EditSaleAct});
    menu(QStringLiteral("Справочники"), {ClientsBookAct, AgentsBookAct, PlaceBookAct});
    menu(QStringLiteral("Отчеты"), {ShowPercReport, ShowDebitorsRep, ShowGenRep, OtherReportsAct, nullptr,
                                    PrintTicketAct, PrintReceiptAct, CallsListAct});
    ServiceMenu = Named(menu(QStringLiteral("Сервис"), {BackupAct, RestoreAct}), "ServiceMenu");
    menu(QStringLiteral("Помощь"), {helpAct, aboutAct});
    // Added to the bar itself, so it acts as a command at the top level and opens no menu.
    bar->addAction(Export2ExcelAct);
}

void TViewContractsForm::BuildToolBar()
{
    SpeedBar = Named(addToolBar(QStringLiteral("Панель инструментов")), "SpeedBar");
    SpeedBar->setMovable(false);
    SpeedBar->setFloatable(false);
    // The line break in each text is chosen by hand; TActionButton measures the lines separately,
    // so moving the break changes the button's width.
    auto b = [this](QAction* a, const char* text) { return new TActionButton(a, QString::fromUtf8(text), SpeedBar); };
    SpeedBar->addWidget(ToolSection(QStringLiteral("Договоры"), {b(CreateContractAct, "Новый\nдоговор"),
                                                                 b(EditContractAct, "Редактировать\nдоговор"),
                                                                 b(DeleteContractAct, "Удалить\nдоговор")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(ToolSection(QStringLiteral("Операции"),
                                    {b(AddOpAct, "Новая\nоперация"), b(EditOpAct, "Редактировать\nоперацию"),
                                     b(DeleteOpAct, "Удалить\nоперацию")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(ToolSection(QStringLiteral("Реализация"), {b(AddSaleAct, "Реализация\nзалога")}));
    SpeedBar->addSeparator();
    SpeedBar->addWidget(
        ToolSection(QStringLiteral("Приложение"), {b(ReconnectAct, "Подключиться\nк базе"), b(ExitAct, "Выход")}));
}

void TViewContractsForm::BuildColumnMenus()
{
    // "Фиксировать" and "Освободить" act on the column whose title was clicked.
    auto popup = [this](const char* name) {
        auto* m = Named(new QMenu(this), name);
        QAction* fix = m->addAction(QStringLiteral("Фиксировать"));
        QAction* free = m->addAction(QStringLiteral("Освободить"));
        connect(fix, &QAction::triggered, this, [this] {
            if (menuGrid_)
                menuGrid_->FixColumn(menuColumn_);
        });
        connect(free, &QAction::triggered, this, [this] {
            if (menuGrid_)
                menuGrid_->FreeColumn(menuColumn_);
        });
        return m;
    };
    ContPopup = popup("ContPopup");
    OpsPopup = popup("OpsPopup");
}

void TViewContractsForm::ConnectGrids()
{
    // Activating a row triggers the edit action of that grid, so a disabled edit action blocks
    // this route too.
    connect(ContractsGrid, &TDBGrid::RowActivated, EditContractAct, &QAction::trigger);
    connect(OpsGrid, &TDBGrid::RowActivated, EditOpAct, &QAction::trigger);
    connect(SalesGrid, &TDBGrid::RowActivated, EditSaleAct, &QAction::trigger);
    // A typed point in the operations grid works as a shortcut for deletion. The text has to be
    // exactly "."; other input is ignored here.
    connect(OpsGrid, &TDBGrid::TextTyped, this, [this](const QString& text) {
        if (text == QStringLiteral("."))
            DeleteOpAct->trigger();
    });
    // The lambdas read the menu pointers when a title is clicked, so BuildColumnMenus may run
    // before or after this method, as long as it runs before the first click.
    connect(ContractsGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(ContractsGrid, ContPopup, visual, pos); });
    connect(OpsGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(OpsGrid, OpsPopup, visual, pos); });
    // The sale grid shows one row at most; its title row offers the same menu.
    connect(SalesGrid, &TDBGrid::TitleMenuRequested, this,
            [this](int visual, const QPoint& pos) { ShowColumnMenu(SalesGrid, OpsPopup, visual, pos); });
}

void TViewContractsForm::ShowColumnMenu(TDBGrid* grid, QMenu* menu, int visual, const QPoint& pos)
{
    // The target is stored before the menu opens. popup() returns at once, so the choice arrives
    // after this method has ended and locals would be gone. The position must be in screen
    // coordinates, as popup() expects.
    menuGrid_ = grid;
    menuColumn_ = visual;
    menu->popup(pos);
}

} // namespace zalogar::ui
