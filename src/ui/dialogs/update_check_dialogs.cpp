/*
 * Runs a manual update check as two dialogs in sequence: a busy indicator stays open while a
 * coroutine awaits the service, then a result dialog shows the answer. A pure mapping turns the
 * service's status into wording, so the result dialog knows nothing of status types. The user's
 * choice comes back as accepted or rejected, and acceptance is what triggers the changelog
 * callback. The parent window may be destroyed during the wait, so pointers to widgets are checked
 * again after it.
 */
#include "ui/dialogs/update_check_dialogs.h"

#include "ui/dialogs/dialog_end.h"
#include "ui/theme/text_tone.h"
#include "updates/update_service.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves the code outside the dialog classes. Inside their members the name tr finds the static
// function that Q_OBJECT declares, so those texts are translated under the class name and not
// under "UpdateCheckDialogs".
QString tr(const char* text) {
    return QCoreApplication::translate("UpdateCheckDialogs", text);
}

QLabel* makeHeading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QStringLiteral("updateDialogHeading"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    return heading;
}

// The accessible name repeats the text given here; code that later changes the label's text has to
// update both.
QLabel* makeBody(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Messages and versions come from the feed: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// Tests the alternatives of the status in turn. A status that matches none leaves the content
// empty, with the changelog not offered.
UpdateResultContent updateResultContent(const UpdateStatus& status) {
    UpdateResultContent content;
    if (const auto* upToDate = std::get_if<UpdateUpToDate>(&status)) {
        content.title = tr("You're up to date");
        content.text = tr("You're on the latest version (v%1).").arg(upToDate->currentVersion);
    } else if (const auto* ahead = std::get_if<UpdateAheadOfLatest>(&status)) {
        content.title = tr("You're up to date");
        // Both versions are filled in by a single arg() call, so a percent sign inside the first
        // is not taken for a placeholder. Running 1.4.0 against a latest release 1.3.0 gives
        // "You're on v1.4.0, which is newer than the latest release (v1.3.0)."
        content.text = tr("You're on v%1, which is newer than the latest release (v%2).")
                           .arg(ahead->currentVersion, ahead->release.version);
    } else if (const auto* available = std::get_if<UpdateAvailable>(&status)) {
        content.title = tr("Update available");
        content.text = tr("Version %1 is available.").arg(available->release.version);
        // This branch alone sets a detail and offers the changelog, which gives the dialog its
        // second paragraph and second button.
        content.detail = tr("Open the changelog to see what's new and download the update.");
        content.offersChangelog = true;
    } else if (const auto* failed = std::get_if<UpdateCheckFailed>(&status)) {
        content.title = tr("Update check failed");
        content.text = failed->message;
    }
    return content;
}

UpdateCheckProgressDialog::UpdateCheckProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("updateCheckProgress"));
    setWindowTitle(tr("Checking for updates…"));
    setAccessibleName(tr("Checking for updates…"));
    // No title-bar close button; the dialog ends only with the check.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* label = makeBody(tr("Checking for updates…"), this);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("updateCheckBusy"));
    bar->setAccessibleName(tr("Checking for updates…"));
    // An empty range makes QProgressBar show continuous movement instead of a percentage, since
    // the check reports no progress.
    bar->setRange(0, 0); // busy
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(label);
    layout->addWidget(bar);
    setMinimumWidth(300);
}

// The flag is set before done(), so that a close event arriving from then on is let through by
// closeEvent().
void UpdateCheckProgressDialog::finish() {
    m_finished = true;
    done(QDialog::Accepted);
}

// QDialog answers Escape with reject(), which would hide the indicator while the check still runs.
// Accepting the event also keeps it from travelling on to the parent widget.
void UpdateCheckProgressDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Ignoring the event keeps the window open, which covers close requests that come from the window
// system and not from a key.
void UpdateCheckProgressDialog::closeEvent(QCloseEvent* event) {
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Closing the window or pressing Escape ends in reject(), the same result as the close button. The
// detail label and the changelog button stay null when the content has no use for them, so callers
// of their getters must check.
UpdateResultDialog::UpdateResultDialog(const UpdateResultContent& content, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("updateResultDialog"));
    setWindowTitle(content.title);
    setAccessibleName(content.title);
    m_heading = makeHeading(content.title, this);
    m_text = makeBody(content.text, this);
    m_text->setObjectName(QStringLiteral("updateResultText"));

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_close = new QPushButton(content.offersChangelog ? tr("Later") : tr("OK"), this);
    m_close->setObjectName(QStringLiteral("updateResultClose"));
    m_close->setAccessibleName(m_close->text());
    buttons->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Exactly one button is filled and the default: "Open Changelog" when it is offered, otherwise
    // "OK". Enter therefore takes the main action, unless another button has the focus.
    if (content.offersChangelog) {
        m_changelog = new QPushButton(tr("Open Changelog"), this);
        m_changelog->setObjectName(QStringLiteral("updateResultChangelog"));
        m_changelog->setAccessibleName(m_changelog->text());
        m_changelog->setProperty("filled", true);
        m_changelog->setDefault(true);
        buttons->addWidget(m_changelog);
        connect(m_changelog, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        m_close->setDefault(true);
        m_close->setProperty("filled", true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(m_heading);
    layout->addWidget(m_text);
    // Without a detail no label is created, so the layout adds no spacing for an empty paragraph.
    if (!content.detail.isEmpty()) {
        m_detail = makeBody(content.detail, this);
        m_detail->setObjectName(QStringLiteral("updateResultDetail"));
        setTextTone(m_detail, TextTone::secondary);
        layout->addWidget(m_detail);
    }
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    setMaximumWidth(480);
}

// The service is held by reference across the wait and must outlive the task. The callback is
// taken by value and lives in the coroutine.
QCoro::Task<void> runUpdateCheck(QWidget* parent, UpdateService& service, std::function<void()> openChangelog) {
    const QPointer<QWidget> owner(parent);
    // The indicator is a child of the parent and is destroyed with it, hence the guarded pointer.
    QPointer<UpdateCheckProgressDialog> progress = new UpdateCheckProgressDialog(parent);
    progress->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, so the coroutine goes on to await the check while the indicator is
    // visible.
    progress->open();

    const UpdateStatus status = co_await service.checkForUpdate();

    if (progress) {
        progress->finish();
        progress->deleteLater();
    }
    // The window went away while the check ran: nowhere to show the answer.
    if (parent && !owner)
        co_return;

    // A null owner here means that the caller passed no parent, and the dialog is then a window of
    // its own. A parent destroyed during the wait has already ended the coroutine above.
    auto* dialog = new UpdateResultDialog(updateResultContent(status), owner.data());
    dialog->setWindowModality(Qt::ApplicationModal);
    QCoro::Task<std::optional<int>> running = runDialog(dialog, DialogShow::openRaised);
    const std::optional<int> result = co_await std::move(running);
    // An empty result compares unequal to Accepted, so a dialog that ended without a result opens
    // nothing.
    if (result == QDialog::Accepted && openChangelog)
        openChangelog();
}
