#pragma once
// The two variants of the program as factories, and the holder of the current one.
//
// Everything that differs between the variants (records, lists, dialogs, the debt panel, the
// report windows) is made here; no other code asks which variant is active. Records and lists
// are owned by the caller. Windows are created with the given owner as their Qt parent; the
// caller shows a dialog modally and deletes it afterwards (the debt panel stays in its owner).

#include <memory>

class QDialog;
class QWidget;

namespace zalogar {

class TContractInfo;
class TContracts;
class TDatabase;
class TDebitors;
class TOperationInfo;
class TOperations;
class TSaleInfo;
class TSales;

namespace report {
class TRepAncestorForm;
}
namespace ui {
class TContractInfoFrame;
struct TEditContext;
} // namespace ui

class TVersion
{
public:
    explicit TVersion(TDatabase* db) : database_(db) {}
    virtual ~TVersion();

    TVersion(const TVersion&) = delete;
    TVersion& operator=(const TVersion&) = delete;

    virtual std::unique_ptr<TContractInfo> NewContractInfo() = 0;
    virtual std::unique_ptr<TOperationInfo> NewOperationInfo() = 0;
    virtual std::unique_ptr<TSaleInfo> NewSaleInfo() = 0;
    virtual std::unique_ptr<TContracts> NewContracts() = 0;
    // Without a master list: the main window attaches one.
    virtual std::unique_ptr<TOperations> NewOperations() = 0;
    // Its parameter CONTRACT_ID comes from the main window's contract row.
    virtual std::unique_ptr<TSales> NewSales() = 0;
    virtual std::unique_ptr<TDebitors> NewDebitors() = 0;
    virtual QDialog* CreateOpEditor(QWidget* owner) = 0;
    virtual QDialog* CreateContractEditor(QWidget* owner) = 0;
    virtual ui::TContractInfoFrame* CreateInfoFrame(QWidget* owner) = 0;
    virtual report::TRepAncestorForm* CreateOpsReport(QWidget* owner) = 0;
    virtual report::TRepAncestorForm* CreateGenReport(QWidget* owner) = 0;
    virtual report::TRepAncestorForm* CreateReports(QWidget* owner) = 0;

    TDatabase* Database() const { return database_; }
    // What the editing dialogs are given (set by the holder; not owned).
    void SetEditContext(const ui::TEditContext* context) { editContext_ = context; }
    const ui::TEditContext& EditContext() const;

private:
    TDatabase* database_;
    const ui::TEditContext* editContext_ = nullptr;
};

// Interest only, compounded every 30 days.
class TFirstVersion : public TVersion
{
public:
    using TVersion::TVersion;

    std::unique_ptr<TContractInfo> NewContractInfo() override;
    std::unique_ptr<TOperationInfo> NewOperationInfo() override;
    std::unique_ptr<TSaleInfo> NewSaleInfo() override;
    std::unique_ptr<TContracts> NewContracts() override;
    std::unique_ptr<TOperations> NewOperations() override;
    std::unique_ptr<TSales> NewSales() override;
    std::unique_ptr<TDebitors> NewDebitors() override;
    QDialog* CreateOpEditor(QWidget* owner) override;
    QDialog* CreateContractEditor(QWidget* owner) override;
    ui::TContractInfoFrame* CreateInfoFrame(QWidget* owner) override;
    report::TRepAncestorForm* CreateOpsReport(QWidget* owner) override;
    report::TRepAncestorForm* CreateGenReport(QWidget* owner) override;
    report::TRepAncestorForm* CreateReports(QWidget* owner) override;
};

// The PENALTY_ tables: simple interest, then a daily penalty.
class TSecondVersion : public TVersion
{
public:
    using TVersion::TVersion;

    std::unique_ptr<TContractInfo> NewContractInfo() override;
    std::unique_ptr<TOperationInfo> NewOperationInfo() override;
    std::unique_ptr<TSaleInfo> NewSaleInfo() override;
    std::unique_ptr<TContracts> NewContracts() override;
    std::unique_ptr<TOperations> NewOperations() override;
    std::unique_ptr<TSales> NewSales() override;
    std::unique_ptr<TDebitors> NewDebitors() override;
    QDialog* CreateOpEditor(QWidget* owner) override;
    QDialog* CreateContractEditor(QWidget* owner) override;
    ui::TContractInfoFrame* CreateInfoFrame(QWidget* owner) override;
    report::TRepAncestorForm* CreateOpsReport(QWidget* owner) override;
    report::TRepAncestorForm* CreateGenReport(QWidget* owner) override;
    report::TRepAncestorForm* CreateReports(QWidget* owner) override;
};

// The current variant and the four lists the main window shows. Starts with the first variant.
class TVersionConfig
{
public:
    explicit TVersionConfig(TDatabase* db);
    ~TVersionConfig();

    TVersionConfig(const TVersionConfig&) = delete;
    TVersionConfig& operator=(const TVersionConfig&) = delete;

    // The current lists; owned here and replaced as a whole by SelectVersion.
    TContracts* Contracts() const { return contracts_.get(); }
    TOperations* Operations() const { return operations_.get(); }
    TSales* Sales() const { return sales_.get(); }
    TDebitors* Debitors() const { return debitors_.get(); }
    TVersion* Version() const { return version_.get(); }
    TDatabase* Database() const { return database_; }

    std::unique_ptr<TContractInfo> NewContractInfo();
    std::unique_ptr<TOperationInfo> NewOperationInfo();
    std::unique_ptr<TSaleInfo> NewSaleInfo();
    // A second contract list of its own, independent of Contracts().
    std::unique_ptr<TContracts> NewContracts();
    QDialog* CreateOpEditor(QWidget* owner);
    QDialog* CreateContractEditor(QWidget* owner);
    ui::TContractInfoFrame* CreateInfoFrame(QWidget* owner);
    report::TRepAncestorForm* CreateOpsReport(QWidget* owner);
    report::TRepAncestorForm* CreateGenReport(QWidget* owner);
    report::TRepAncestorForm* CreateReports(QWidget* owner);

    // Installs the second variant (second = true) or the first, and makes all four lists anew,
    // also when the variant stays the same. Lists taken from the previous ones are invalid.
    void SelectVersion(bool second);

    // What the variant's editing dialogs are given: ui::VersionEditContext of this holder, so that
    // the lists and record factories follow the variant, with the books, the user and the message
    // boxes of the main window (set by it). Until then: no books, no user, the standard boxes.
    void SetEditContext(const ui::TEditContext& context);
    const ui::TEditContext& EditContext() const { return *editContext_; }

private:
    void DestroyLists();
    void CreateLists();

    std::unique_ptr<TVersion> version_;
    std::unique_ptr<TContracts> contracts_;
    std::unique_ptr<TOperations> operations_;
    std::unique_ptr<TSales> sales_;
    std::unique_ptr<TDebitors> debitors_;
    TDatabase* database_;
    std::unique_ptr<ui::TEditContext> editContext_;
};

} // namespace zalogar
