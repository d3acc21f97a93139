#pragma once
// "Резервная копия…" and "Восстановить из копии…": the progress window of one copy and the
// list of copies in the folder. The work itself is TBackupJob's; these only show and ask.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace zalogar {
class TBackupJob;
struct TBackupProgress;
} // namespace zalogar

namespace zalogar::ui {

// Follows a started job; closes with Accepted when it succeeded, Rejected when it failed or
// was cancelled (the job's Error() says which). Closing the window cancels the job.
class TBackupProgressForm : public QDialog
{
    Q_OBJECT
public:
    TBackupProgressForm(TBackupJob& job, const QString& title, const QString& where, QWidget* parent = nullptr);

    QLabel* WhereLabel;
    QLabel* StageLabel;
    QProgressBar* Bar;
    QPushButton* CancelButton;

    void reject() override;

private:
    void Show(const TBackupProgress& p);
    void Done(bool ok);

    TBackupJob& job_;
};

// The copies in the folder, newest first, with their dates and sizes.
class TRestoreForm : public QDialog
{
    Q_OBJECT
public:
    // database: the current one; the copy is restored into a new file beside it.
    TRestoreForm(const QString& folder, const QString& database, QWidget* parent = nullptr);

    QTreeWidget* CopiesList;
    QLabel* TargetLabel;
    QPushButton* RestoreButton;
    QPushButton* CloseButton;

    // The chosen copy's path ("" when none).
    QString SelectedCopy() const;

private:
    void ShowTarget();

    QString database_;
};

// "12,3 МБ" and the like.
QString SizeText(qint64 bytes);

} // namespace zalogar::ui
