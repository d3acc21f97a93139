/*
 * Builds the context for the dialogs, in which the lists and factories are lambdas that ask
 * config() anew at each call, while the database and the books are plain pointers fixed when the
 * context is built.
 */
#include "ui/dialogs/EditContext.h"

#include "domain/Contracts.h"
#include "ui/Version.h"

namespace zalogar::ui {

TEditContext VersionEditContext(std::function<TVersionConfig*()> config, TClients* clients, TAgents* agents,
                                std::function<QString()> loggedUser, std::function<bool()> isMasterUser)
{
    TEditContext c;
    TVersionConfig* now = config();
    // No variant gives a null Database. The lambdas below have no such test, so call them only
    // while config() returns a variant.
    c.Database = now ? now->Database() : nullptr;
    c.Contracts = [config] { return config()->Contracts(); };
    c.Operations = [config] { return config()->Operations(); };
    c.Sales = [config] { return config()->Sales(); };
    c.NewContractInfo = [config] { return config()->NewContractInfo(); };
    c.NewOperationInfo = [config] { return config()->NewOperationInfo(); };
    c.NewSaleInfo = [config] { return config()->NewSaleInfo(); };
    c.NewContracts = [config] { return config()->NewContracts(); };
    c.Clients = clients;
    c.Agents = agents;
    c.LoggedUser = std::move(loggedUser);
    c.IsMasterUser = std::move(isMasterUser);
    return c;
}

} // namespace zalogar::ui
