/*
 * Holds the two windows around a backup job: one follows a running copy or restore, the other lets
 * the user choose a copy to restore. The progress window is driven by the job's signals: progress
 * reports go to Show, and the end of the job goes to Done, which sets the dialog result. A cancel
 * request goes back to the job, and the window waits for its end. The restore window does not
 * restore anything; it previews the target and leaves the chosen path to be read through
 * SelectedCopy.
 */
#include "ui/BackupForms.h"

#include "backup/Backup.h"
#include "data/Errors.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zalogar::ui {

// Units are powers of 1024 with a decimal comma: 1536 bytes give "1,5 КБ", 12897485 give "12,3
// МБ", and from 1 ГБ on there are two decimals.
QString SizeText(qint64 bytes)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    if (bytes < 1024 * 1024)
        return ru.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" КБ");
    if (bytes < 1024LL * 1024 * 1024)
        return ru.toString(bytes / 1048576.0, 'f', 1) + QStringLiteral(" МБ");
    return ru.toString(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" ГБ");
}

// The job is held by reference and not owned, so it must outlive this window.
TBackupProgressForm::TBackupProgressForm(TBackupJob& job, const QString& title, const QString& where, QWidget* parent)
    : QDialog(parent), job_(job)
{
    setObjectName(QStringLiteral("BackupProgressForm"));
    setWindowTitle(title);
    WhereLabel = new QLabel(where);
    WhereLabel->setObjectName(QStringLiteral("WhereLabel"));
    WhereLabel->setWordWrap(true);
    StageLabel = new QLabel(QStringLiteral("Подготовка…"));
    StageLabel->setObjectName(QStringLiteral("StageLabel"));
    Bar = new QProgressBar;
    Bar->setObjectName(QStringLiteral("Bar"));
    // An equal minimum and maximum of 0 make the bar a busy indicator until the number of tables
    // is known.
    Bar->setRange(0, 0);
    Bar->setMinimumWidth(420);
    CancelButton = new QPushButton(QStringLiteral("Отмена"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WhereLabel);
    layout->addWidget(StageLabel);
    layout->addWidget(Bar);
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, &TBackupProgressForm::reject);
    connect(&job_, &TBackupJob::ProgressChanged, this, &TBackupProgressForm::Show);
    connect(&job_, &TBackupJob::Finished, this, &TBackupProgressForm::Done);
    // Reports sent before the connections were made did not reach this window, so the state the
    // job has already reached is shown at once.
    Show(job_.Progress());
}

// The closing stages are tested first, so their flags win over table counts still filled in. A
// report that fits no branch leaves the bar and the text as they were.
void TBackupProgressForm::Show(const TBackupProgress& p)
{
    if (p.recording) {
        Bar->setRange(0, 0);
        StageLabel->setText(QStringLiteral("Копия готова, для её проверки считаются строки таблиц и долги…"));
    } else if (p.compressing) {
        Bar->setRange(0, 0);
        StageLabel->setText(QStringLiteral("Таблицы прочитаны, копия дописывается…"));
    } else if (p.tablesTotal > 0 && !p.table.isEmpty()) {
        // The bar counts finished tables while the text names the current one: with 4 of 30 done
        // the bar stands at 4 and the text says table 5 of 30.
        Bar->setRange(0, p.tablesTotal);
        Bar->setValue(p.tablesDone);
        QString text = QStringLiteral("Таблица %1 из %2: %3").arg(p.tablesDone + 1).arg(p.tablesTotal).arg(p.table);
        if (p.records > 0)
            text += QStringLiteral(", записей %1").arg(QLocale(QLocale::Russian, QLocale::Russia).toString(p.records));
        StageLabel->setText(text);
    } else if (p.tablesTotal > 0) {
        StageLabel->setText(QStringLiteral("Описание базы: таблиц %1").arg(p.tablesTotal));
    }
}

// The base class reject is named outright: the override would ask the job to cancel again, instead
// of closing, if it still counted as running.
void TBackupProgressForm::Done(bool ok)
{
    if (ok)
        accept();
    else
        QDialog::reject();
}

// Cancel, Esc and the window frame all arrive here. While the job runs the window stays open and
// only passes the request on; Done closes it later. With no job running it closes directly.
void TBackupProgressForm::reject()
{
    if (job_.Running()) {
        CancelButton->setEnabled(false);
        StageLabel->setText(QStringLiteral("Отмена…"));
        if (job_.OnServer() && job_.GetKind() == TBackupJob::Kind::Restore)
            StageLabel->setText(QStringLiteral("Отмена: сервер заканчивает восстановление…"));
        job_.Cancel(); // Finished closes the window
        return;
    }
    QDialog::reject();
}

TRestoreForm::TRestoreForm(const QString& folder, const QString& database, QWidget* parent)
    : QDialog(parent), database_(database)
{
    setObjectName(QStringLiteral("RestoreForm"));
    setWindowTitle(QStringLiteral("Восстановить из копии"));
    auto* folderLabel = new QLabel(QStringLiteral("Копии в папке %1").arg(QDir::toNativeSeparators(folder)));
    folderLabel->setWordWrap(true);
    CopiesList = new QTreeWidget;
    CopiesList->setObjectName(QStringLiteral("CopiesList"));
    CopiesList->setHeaderLabels({QStringLiteral("Дата копии"), QStringLiteral("Размер"), QStringLiteral("Файл")});
    CopiesList->setRootIsDecorated(false);
    CopiesList->setAllColumnsShowFocus(true);
    CopiesList->setMinimumSize(560, 260);
    // A server database also lists the copies its server made (known here from their records).
    QList<TBackupCopy> copies = TBackup::Copies(folder);
    if (TBackupJob::IsServerFile(database)) {
        // Server copies are put in front and the sort is stable, so of two copies made at the same
        // moment the server's is listed first.
        copies = TBackup::ServerCopies(folder) + copies;
        std::stable_sort(copies.begin(), copies.end(),
                         [](const TBackupCopy& a, const TBackupCopy& b) { return a.made > b.made; });
    }
    for (const TBackupCopy& c : copies) {
        auto* item = new QTreeWidgetItem({c.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                          c.onServer ? QStringLiteral("на сервере") : SizeText(c.size), c.fileName});
        item->setToolTip(2, c.path);
        // SelectedCopy reads the full path from here; the visible columns are for display only.
        item->setData(0, Qt::UserRole, c.path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        CopiesList->addTopLevelItem(item);
    }
    CopiesList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The first row is selected before currentItemChanged is connected, because ShowTarget writes
    // to TargetLabel and RestoreButton, which do not exist yet. The constructor calls it once at
    // its end instead.
    if (CopiesList->topLevelItemCount() > 0)
        CopiesList->setCurrentItem(CopiesList->topLevelItem(0));
    TargetLabel = new QLabel;
    TargetLabel->setObjectName(QStringLiteral("TargetLabel"));
    TargetLabel->setWordWrap(true);
    RestoreButton = new QPushButton(QStringLiteral("Восстановить"));
    RestoreButton->setObjectName(QStringLiteral("RestoreButton"));
    RestoreButton->setDefault(true);
    RestoreButton->setEnabled(CopiesList->topLevelItemCount() > 0);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RestoreButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folderLabel);
    layout->addWidget(CopiesList);
    if (CopiesList->topLevelItemCount() == 0)
        layout->addWidget(new QLabel(QStringLiteral("В папке нет копий.")));
    layout->addWidget(TargetLabel);
    layout->addLayout(buttons);
    connect(RestoreButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CopiesList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(CopiesList, &QTreeWidget::currentItemChanged, this, &TRestoreForm::ShowTarget);
    ShowTarget();
}

// Without a selection only the general text is shown and the button keeps its state, so it stays
// disabled for an empty list.
void TRestoreForm::ShowTarget()
{
    const QString copy = SelectedCopy();
    if (copy.isEmpty()) {
        TargetLabel->setText(
            QStringLiteral("Копия восстанавливается в новый файл рядом с текущей базой %1.").arg(database_));
        return;
    }
    // A target that cannot be worked out is reported in the label, and restoring is blocked until
    // a row with a valid target is selected.
    try {
        TargetLabel->setText(
            QStringLiteral("Копия будет восстановлена в новую базу %1\nи проверена. Текущая база %2 не изменяется.")
                .arg(TBackup::RestoreTargetBeside(database_, copy, QDateTime::currentDateTime()), database_));
        RestoreButton->setEnabled(true);
    } catch (const Exception& e) {
        TargetLabel->setText(e.Message());
        RestoreButton->setEnabled(false);
    }
}

QString TRestoreForm::SelectedCopy() const
{
    const QTreeWidgetItem* item = CopiesList->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

} // namespace zalogar::ui
