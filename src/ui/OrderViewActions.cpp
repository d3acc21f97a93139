/*
 * Builds the window's commands from one table, so that the name, caption, keys, tag and code of a
 * command stand together in one row. BuildActions creates a QAction for each row and stores it
 * through the row's member pointer, so it has to run before anything reads those fields. A
 * triggered action calls the row's function with this window. The editing rows go on from there to
 * the TContractCommands object, which may not exist yet, and the others call a method of the
 * window. The tag is kept on the action itself as a property, and Tag() reads it back.
 */
#include "ui/OrderView.h"

#include "data/Books.h"
#include "ui/ContractCommands.h"
#include "ui/ErrorDisplay.h"

#include <QAction>

#include <array>

namespace zalogar::ui {

namespace {

using TForm = TViewContractsForm;

// One command of the window. The listed ones are the window's own (Actions(): shortcuts, the
// hint as tool tip, the tag); the others are masters' only as the tagged ones, but kept apart.
struct TCommandRow
{
    // A pointer to a member, not to an action: the table is shared and knows no window, and
    // BuildActions applies the pointer to its own window to fill the field.
    QAction* TForm::*Field;
    // Becomes the object name, by which findChild can reach the action. It is read as Latin-1, so
    // keep it ASCII.
    const char* Name;
    const char* Caption;
    const char* Hint;
    // Up to two keys. Places left out of a row are null: {"Ctrl+L"} gives one key and {} none.
    std::array<const char*, 2> Keys;
    // 1 marks a restricted command, 0 an ordinary one. It reaches the action only when Listed is
    // true.
    int Tag;
    // A plain function pointer, so a row can hold a lambda only if it captures nothing; the window
    // comes in as the argument.
    void (*Run)(TForm& form);
    // Stands last with a default, so that ordinary rows can leave it out and only the backup and
    // restore rows say false.
    bool Listed = true;
};

// The editing commands run the command of the same name of the current lists.
template <void (TContractCommands::*Run)()>
void Edit(TForm& form)
{
    // The object is looked up at each trigger, not when the table is built. Before the window is
    // first shown there is none, and the command does nothing.
    if (TContractCommands* commands = form.Commands())
        (commands->*Run)();
}

} // namespace

// An action without the property yields an invalid QVariant, which converts to 0. The unlisted
// backup and restore actions therefore read as 0, so their restriction to masters can't be learned
// from here.
int TViewContractsForm::Tag(const QAction* action)
{
    return action->property("tag").toInt();
}

// To add a command, declare its field in the class and add a row here; the loop does the rest.
// Most of the fields have no initial value, so none may be read before this has run.
void TViewContractsForm::BuildActions()
{
    using C = TContractCommands;
    // Built on the first call and kept for later windows, which is possible because no row refers
    // to a window. The values are matched to TCommandRow by position, so a field added there in
    // the middle shifts every row. A key must not be repeated between listed rows: Qt treats a
    // shortcut shared within one window as ambiguous and triggers neither action.
    static const TCommandRow rows[] = {
        {&TForm::LockAppAct,
         "LockAppAct",
         "Заблокировать",
         "Заблокировать приложение",
         {"Ctrl+L"},
         0,
         [](TForm& f) { f.Lock(); }},
        {&TForm::ReloginAct,
         "ReloginAct",
         "Смена агента",
         "Сменить текущего пользователя программы",
         {"Shift+Ctrl+A"},
         0,
         [](TForm& f) { f.Relogin(); }},
        {&TForm::ReconnectAct,
         "ReconnectAct",
         "Подключиться к базе",
         "Отключиться от базы данных и подключиться заново",
         {"Shift+Ctrl+B"},
         0,
         [](TForm& f) { f.Reconnect(); }},
        {&TForm::ShowSettingsAct, "ShowSettingsAct", "Настройки", "", {}, 1, [](TForm& f) { f.ShowSettings(); }},
        {&TForm::ExitAct,
         "ExitAct",
         "Выход",
         "Завершение работы с программой",
         {"Alt+X"},
         0,
         [](TForm& f) { f.close(); }},
        {&TForm::CreateContractAct,
         "CreateContractAct",
         "Новый договор",
         "Создает новый договор",
         {"Alt+N", "Alt+F3"},
         0,
         &Edit<&C::NewContract>},
        // Alt+F4 stays the desktop's key for closing.
        {&TForm::EditContractAct,
         "EditContractAct",
         "Редактировать договор",
         "Редактировать информацию о договоре",
         {"Alt+E"},
         0,
         &Edit<&C::EditContract>},
        {&TForm::DeleteContractAct,
         "DeleteContractAct",
         "Удалить договор",
         "Удаляет договор и все операции по данному договору",
         {"Alt+D", "Alt+F8"},
         1,
         &Edit<&C::DeleteContract>},
        {&TForm::AddOpAct,
         "AddOpAct",
         "Новая операция",
         "Внести новую операцию",
         {"Ctrl+N", "F3"},
         0,
         &Edit<&C::NewOperation>},
        {&TForm::EditOpAct,
         "EditOpAct",
         "Редактировать операцию",
         "Редактировать выбранную операцию",
         {"Ctrl+E", "F4"},
         0,
         &Edit<&C::EditOperation>},
        {&TForm::DeleteOpAct,
         "DeleteOpAct",
         "Удалить операцию",
         "Удалить операцию по договору",
         {"Ctrl+D", "F8"},
         1,
         &Edit<&C::DeleteOperation>},
        {&TForm::AddToSaleAct,
         "AddToSaleAct",
         "Выставить на реализацию",
         "Выставить залог на реализацию",
         {"Alt+R"},
         0,
         &Edit<&C::ToSale>},
        {&TForm::EditToSaleAct,
         "EditToSaleAct",
         "Редактировать выставленный на реализацию",
         "Изменить информацию о реализации",
         {"Ctrl+R"},
         0,
         &Edit<&C::EditToSale>},
        {&TForm::DeleteToSaleAct,
         "DeleteToSaleAct",
         "Снять с реализации",
         "Снять залог с реализации",
         {"Shift+Ctrl+R"},
         0,
         &Edit<&C::DeleteToSale>},
        {&TForm::AddSaleAct,
         "AddSaleAct",
         "Реализация залога",
         "Внести запись о реализации",
         {"Alt+S"},
         0,
         &Edit<&C::Sale>},
        {&TForm::EditSaleAct,
         "EditSaleAct",
         "Редактировать реализацию",
         "Изменить запись о реализации",
         {"Ctrl+S"},
         0,
         &Edit<&C::EditSale>},
        {&TForm::ClientsBookAct,
         "ClientsBookAct",
         "Клиенты",
         "Справочник клиентов",
         {"Alt+C"},
         0,
         [](TForm& f) { f.OpenBook(f.Clients()); }},
        {&TForm::AgentsBookAct,
         "AgentsBookAct",
         "Агенты",
         "Справочник агентов",
         {"Alt+A"},
         1,
         [](TForm& f) { f.OpenBook(f.Agents()); }},
        {&TForm::PlaceBookAct,
         "PlaceBookAct",
         "Нахождение залогов",
         "Справочник местонахождений залогов",
         {"Alt+W"},
         0,
         [](TForm& f) { f.OpenBook(f.Places()); }},
        {&TForm::ShowPercReport,
         "ShowPercReport",
         "Расчет процентов",
         "Расчет процентов по дням",
         {"Ctrl+P"},
         0,
         [](TForm& f) { f.ShowPercReportExecute(); }},
        {&TForm::ShowDebitorsRep,
         "ShowDebitorsRep",
         "Залоги к реализации",
         "Список залогов, выставленных на реализацию",
         {"Ctrl+Z"},
         0,
         [](TForm& f) { f.ShowDebitorsRepExecute(); }},
        {&TForm::PrintTicketAct,
         "PrintTicketAct",
         "Залоговый билет",
         "Залоговый билет текущего договора",
         {},
         0,
         [](TForm& f) { f.PrintTicketActExecute(); }},
        {&TForm::PrintReceiptAct,
         "PrintReceiptAct",
         "Квитанция",
         "Квитанция по текущей операции",
         {},
         0,
         [](TForm& f) { f.PrintReceiptActExecute(); }},
        {&TForm::CallsListAct,
         "CallsListAct",
         "Клиенты для обзвона",
         "Должники с телефонами, дни просрочки и долг на сегодня",
         {},
         0,
         [](TForm& f) { f.CallsListActExecute(); }},
        {&TForm::ShowGenRep,
         "ShowGenRep",
         "Общий отчет",
         "Сводный отчет",
         {"Ctrl+O"},
         1,
         [](TForm& f) { f.ShowGenRepExecute(); }},
        // The menu item shows Ctrl+U; Ctrl+I works as well.
        {&TForm::OtherReportsAct,
         "OtherReportsAct",
         "Другие",
         "Другие отчеты",
         {"Ctrl+U", "Ctrl+I"},
         1,
         [](TForm& f) { f.OtherReportsActExecute(); }},
        {&TForm::helpAct, "helpAct", "Содержание справки", "", {"F1"}, 0, [](TForm& f) { f.ShowHelp(); }},
        {&TForm::aboutAct, "aboutAct", "О программе", "", {}, 0, [](TForm& f) { f.ShowAbout(); }},
        {&TForm::Export2ExcelAct,
         "Export2ExcelAct",
         "Экспорт",
         "",
         {},
         1,
         [](TForm& f) { f.Export2ExcelActExecute(); }},
        {&TForm::BackupAct,
         "BackupAct",
         "Резервная копия…",
         "Сделать резервную копию базы данных",
         {},
         0,
         [](TForm& f) { f.BackupActExecute(); },
         false},
        {&TForm::RestoreAct,
         "RestoreAct",
         "Восстановить из копии…",
         "Восстановить базу данных из резервной копии в новый файл",
         {},
         0,
         [](TForm& f) { f.RestoreActExecute(); },
         false},
    };

    for (const TCommandRow& row : rows) {
        // Captions and hints are Cyrillic text in the source, hence UTF-8 and not Latin-1 as for
        // the name and the keys.
        const QString caption = QString::fromUtf8(row.Caption);
        const QString hint = QString::fromUtf8(row.Hint);
        // The window is the parent and deletes the action, so the raw pointers in the fields and
        // in actions_ stay valid as long as the window lives.
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(row.Name));
        a->setStatusTip(hint);
        this->*row.Field = a;
        // The function pointer is copied into the lambda, which then needs nothing of the row but
        // only the window. With the window as context, the connection ends when the window is
        // destroyed.
        connect(a, &QAction::triggered, this, Command([this, run = row.Run] { run(*this); }));
        // Unlisted actions stop here: they are created, named and connected, but get no keys, no
        // tag and no place in Actions(). Code that walks Actions() to enable or restrict commands
        // has to treat them separately.
        if (!row.Listed)
            continue;
        // A row with an empty hint shows its caption instead: ShowSettingsAct gets "Настройки".
        // The status tip set above stays empty in that case.
        a->setToolTip(hint.isEmpty() ? caption : hint);
        QList<QKeySequence> keys;
        for (const char* key : row.Keys)
            if (key)
                keys << QKeySequence(QString::fromLatin1(key));
        // The order of the keys counts: Qt takes the first as the primary one and shows it in
        // menus. For CreateContractAct that is Alt+N, while Alt+F3 works without being shown.
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setProperty("tag", row.Tag);
        // A shortcut works only for an action that belongs to a widget. Adding it to the window
        // itself keeps the key alive even when no menu or tool bar holds the action.
        addAction(a);
        actions_ << a;
    }
}

} // namespace zalogar::ui
