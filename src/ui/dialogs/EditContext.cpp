#include "ui/dialogs/EditContext.h"

#include "data/Errors.h"
#include "domain/Contracts.h"
#include "shell/Version.h"

#include <QObject>
#include <QWidget>

namespace zalogar::ui {

namespace {

class TEditContextHolder : public QObject
{
public:
    TEditContextHolder(QObject* parent, const TEditContext& context) : QObject(parent), Context(context)
    {
        setObjectName(QStringLiteral("EditContext"));
    }
    TEditContext Context;
};

TEditContextHolder* HolderOf(QObject* o)
{
    for (QObject* child : o->children()) {
        if (auto* h = dynamic_cast<TEditContextHolder*>(child))
            return h;
    }
    return nullptr;
}

} // namespace

TEditContext VersionEditContext(std::function<TVersionConfig*()> config, TClients* clients, TAgents* agents,
                                std::function<QString()> loggedUser, std::function<bool()> isMasterUser)
{
    TEditContext c;
    TVersionConfig* now = config();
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

void InstallEditContext(QWidget* window, const TEditContext& context)
{
    if (TEditContextHolder* h = HolderOf(window))
        h->Context = context;
    else
        new TEditContextHolder(window, context);
}

const TEditContext& EditContextOf(QWidget* owner)
{
    for (QObject* o = owner; o; o = o->parent()) {
        if (TEditContextHolder* h = HolderOf(o))
            return h->Context;
    }
    throw EAssertionFailed(QStringLiteral("Окно-владелец диалога не передало ему контекст редактирования") +
                           Z_INFO("EditContext"));
}

} // namespace zalogar::ui
