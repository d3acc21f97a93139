#pragma once
// What the editing dialogs need from the program around them: the lists and record factories
// of the current variant, the reference books, the logged-in user and the main window's
// services. VersionEditContext builds it, for the main window and the tests alike; the dialogs
// keep a copy. Nothing here is owned.

#include "ui/dialogs/DialogBoxes.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zalogar {
class TAgents;
class TClients;
class TContractInfo;
class TContracts;
class TDataSetWrapper;
class TDatabase;
class TOperationInfo;
class TOperations;
class TSaleInfo;
class TSales;
class TVersionConfig;
} // namespace zalogar

namespace zalogar::ui {

// Shows a list modally for choosing a row and returns the values of the row under the cursor
// when it was closed (empty on an empty list). browseOnly: the list may not be switched to
// editing (contract lists).
using TChooser = std::function<QVariantMap(QWidget* parent, TDataSetWrapper& list, bool browseOnly)>;

// The reference-book window used as a chooser.
QVariantMap ChooseInBook(QWidget* parent, TDataSetWrapper& list, bool browseOnly);
// A contract chosen with `choose` in a contract list: its CONTRACT_ID, none when the list was
// empty when the chooser closed.
std::optional<int> ChooseContractIn(QWidget* parent, TContracts& list, const TChooser& choose = ChooseInBook);

struct TEditContext
{
    TDatabase* Database = nullptr;

    // The current variant's lists (those of VersionConfig) and its record and list factories.
    std::function<TContracts*()> Contracts;
    std::function<TOperations*()> Operations;
    std::function<TSales*()> Sales;
    std::function<std::unique_ptr<TContractInfo>()> NewContractInfo;
    std::function<std::unique_ptr<TOperationInfo>()> NewOperationInfo;
    std::function<std::unique_ptr<TSaleInfo>()> NewSaleInfo;
    std::function<std::unique_ptr<TContracts>()> NewContracts;

    TClients* Clients = nullptr;
    TAgents* Agents = nullptr;

    // The login of the logged-in user, and whether that user is a master (read anew each time).
    std::function<QString()> LoggedUser;
    std::function<bool()> IsMasterUser;

    TChooser Choose = ChooseInBook;
    // Prints the pledge ticket of a contract (the main window's preview); empty: the editor
    // offers no ticket.
    std::function<void(QWidget* parent, int contractId)> PrintTicket;
    // Prints the receipt of an operation; empty: the operation editor offers none.
    std::function<void(QWidget* parent, int contractId, int opId)> PrintReceipt;
    TMessageBoxes Boxes = TMessageBoxes::Standard();
};

// The context of the variant held by config() at the moment of each call (the holder's
// variant and lists are replaced by a change of variant), with the books and the user given;
// the caller adds its message boxes, chooser and printing.
TEditContext VersionEditContext(std::function<TVersionConfig*()> config, TClients* clients, TAgents* agents,
                                std::function<QString()> loggedUser, std::function<bool()> isMasterUser);

} // namespace zalogar::ui
