/*
 * Shows the picker window and hands back what the user chose. Search text goes to the controller,
 * whose changed signal runs _sync; that selects one of four stacked pages and fills the problem
 * and footer lines. Every choice, whether typed, taken from the list or "Clear", passes through
 * _pick, which stores m_outcome and accepts, while Cancel rejects without storing one.
 * showModelPickerDialog joins the parts: it creates the controller and the dialog, opens the
 * dialog, starts discovery and waits for the end.
 */
#include "ui/preferences/ai/model_picker_dialog.h"

#include "ui/dialogs/dialog_end.h"
#include "ui/preferences/ai/model_picker_list_model.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QAction>
#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values double as page positions in m_stack, so _sync, shownPart and eventFilter can compare
// them with its current index.
enum Page { loadingPage, listPage, emptyPage, errorPage };

} // namespace

// The controller is kept by reference and must live as long as the dialog; showModelPickerDialog
// sees to that by making it the dialog's child.
ModelPickerDialog::ModelPickerDialog(ModelPickerController& controller, QWidget* parent)
    : QDialog(parent), m_controller(controller) {
    setObjectName(QStringLiteral("modelPickerDialog"));
    setWindowTitle(controller.title());
    setAccessibleName(controller.title());

    auto* heading = new QLabel(controller.title(), this);
    heading->setFont(AppTheme::font(TextStyle::titleMedium));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("modelSearchField"));
    m_search->setProperty("outlined", true);
    m_search->setPlaceholderText(tr("Search or type a model id…"));
    m_search->setAccessibleName(tr("Search or type a model id…"));
    m_searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("modelRefreshButton"));
    m_refresh->setToolTip(tr("Refresh model list"));
    m_refresh->setAccessibleName(tr("Refresh model list"));
    m_refresh->setAutoRaise(true);
    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_refresh);

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget(m_stack);
    m_progress = new QProgressBar(loading);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(160);
    m_progress->setAccessibleName(tr("Loading models"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(m_progress, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);

    m_model = new ModelPickerListModel(controller, this);
    m_list = new QListView(m_stack);
    m_list->setObjectName(QStringLiteral("modelList"));
    m_list->setAccessibleName(tr("Models"));
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate or a model, so each gets a parent: the list
    // for the delegate, the dialog for the model.
    m_list->setItemDelegate(new ModelPickerDelegate(m_list));
    m_list->setMouseTracking(true);
    // With uniform sizes the view would use one item's size for all rows; here each row is
    // measured by itself.
    m_list->setUniformItemSizes(false);
    m_list->setFrameShape(QFrame::NoFrame);

    m_empty = new QLabel(controller.emptyText(), m_stack);
    m_empty->setObjectName(QStringLiteral("modelListEmpty"));
    setTextTone(m_empty, TextTone::secondary);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);

    auto* errorPane = new QWidget(m_stack);
    m_errorIcon = new QLabel(errorPane);
    m_errorText = new QLabel(errorPane);
    setTextTone(m_errorText, TextTone::error);
    m_errorText->setObjectName(QStringLiteral("modelListError"));
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry = new QPushButton(tr("Retry"), errorPane);
    m_retry->setObjectName(QStringLiteral("modelRetryButton"));
    m_retry->setAccessibleName(tr("Retry"));
    auto* errorLayout = new QVBoxLayout(errorPane);
    errorLayout->addStretch(1);
    errorLayout->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);

    // The pages go in by ascending value. An index beyond the end is appended instead, so another
    // order here would leave pages at positions that differ from their Page value.
    m_stack->insertWidget(loadingPage, loading);
    m_stack->insertWidget(listPage, m_list);
    m_stack->insertWidget(emptyPage, m_empty);
    m_stack->insertWidget(errorPage, errorPane);

    m_problem = new QLabel(this);
    setTextTone(m_problem, TextTone::error);
    m_problem->setObjectName(QStringLiteral("modelIdProblem"));
    m_problem->setWordWrap(true);
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("modelListFooter"));
    setTextTone(m_footer, TextTone::secondary);
    QFont small = AppTheme::font(TextStyle::bodySmall);
    m_footer->setFont(small);
    m_problem->setFont(small);

    m_clear = new QPushButton(tr("Clear"), this);
    m_clear->setObjectName(QStringLiteral("modelClearButton"));
    m_clear->setAccessibleName(tr("Clear"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the search
    // field could then press Clear or Cancel. Switching it off on both leaves Enter to the typed
    // text.
    m_clear->setAutoDefault(false);
    // Asked once is enough, because the controller's request, and with it the current model, does
    // not change after construction.
    m_clear->setVisible(controller.canClear());
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("modelCancelButton"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_cancel);

    // 420 x 460 of content.
    auto* content = new QWidget(this);
    // The fixed size keeps the window steady while pages change and the problem and footer lines
    // come and go.
    content->setFixedSize(420, 460);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);
    contentLayout->addWidget(heading);
    contentLayout->addLayout(searchRow);
    contentLayout->addWidget(m_problem);
    contentLayout->addWidget(m_stack, 1);
    contentLayout->addWidget(m_footer);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addWidget(content);
    layout->addLayout(buttons);

    // textChanged also reports text set by code, so the filter follows the field however its
    // content came about.
    connect(m_search, &QLineEdit::textChanged, &m_controller, &ModelPickerController::setQuery);
    // Enter takes the typed text itself, not the first match: "alpha" picks "alpha" even when
    // "alpha-1" is listed. For a blank or unusable text there is no typedPick, and the dialog
    // stays open.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<QString> typed = m_controller.typedPick())
            _pick(*typed);
    });
    connect(m_refresh, &QToolButton::clicked, &m_controller, &ModelPickerController::refresh);
    connect(m_retry, &QPushButton::clicked, &m_controller, &ModelPickerController::refresh);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { _pick(index.data(ModelPickerListModel::IdRole).toString()); });
    // clicked serves the mouse; activated adds the keyboard, once Down has moved the focus into
    // the list.
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex& index) { _pick(index.data(ModelPickerListModel::IdRole).toString()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { _pick(std::nullopt); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controller, &ModelPickerController::changed, this, &ModelPickerDialog::_sync);
    m_search->installEventFilter(this);
    _applyTheme();
    // With a controller that has not been started there are no rows, so this first call chooses
    // the empty page. The changed signal sent by start() then switches to the loading page.
    _sync();
    m_search->setFocus();
}

// Sees the search field's key presses before the field does. The row count is tested so that
// index(0, 0) names a real row, and returning true keeps the field from handling the key as well.
bool ModelPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Down from the search field walks into the list.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_stack->currentIndex() == listPage &&
        m_model->rowCount() > 0) {
        m_list->setFocus();
        // Gives the arrow keys a row to start from.
        m_list->setCurrentIndex(m_model->index(0, 0));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reads the stack, not the controller, so the answer is the page on screen since the last _sync.
QString ModelPickerDialog::shownPart() const {
    switch (m_stack->currentIndex()) {
    case loadingPage:
        return QStringLiteral("loading");
    case listPage:
        return QStringLiteral("list");
    case emptyPage:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("error");
    }
}

void ModelPickerDialog::_applyTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_searchIcon->setIcon(appIcon(AppIcon::search, theme.color(SchemeRole::onSurfaceVariant)));
    m_refresh->setIcon(appIcon(AppIcon::refresh, theme.color(SchemeRole::onSurfaceVariant)));
    // A label holds a pixmap, not an icon, so this picture is rendered at its final size here.
    m_errorIcon->setPixmap(appIcon(AppIcon::cloudOff, theme.color(SchemeRole::error), 36).pixmap(36, 36));
}

void ModelPickerDialog::_sync() {
    m_refresh->setEnabled(!m_controller.isLoading());
    // The order of the tests matters. _rebuildRows leaves no rows during loading and after a
    // failure, so testing for empty rows first would report "No matching models" in both cases.
    if (m_controller.isLoading()) {
        m_stack->setCurrentIndex(loadingPage);
    } else if (m_controller.error()) {
        m_errorText->setText(*m_controller.error());
        m_stack->setCurrentIndex(errorPage);
    } else if (m_controller.rows().isEmpty()) {
        m_stack->setCurrentIndex(emptyPage);
    } else {
        m_stack->setCurrentIndex(listPage);
    }
    // The problem line is independent of the page. A query such as "alpha one" can match a display
    // name and fill the list while the line explains why it cannot be used as an id.
    const std::optional<QString> problem = m_controller.queryProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    const QString footer = m_controller.footerText();
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

// No value is a real choice, made by "Clear", and is stored as an outcome without a model. An
// empty string, as an invalid index would give, is ignored and the dialog stays open.
void ModelPickerDialog::_pick(std::optional<QString> model) {
    if (model && model->isEmpty())
        return;
    // Stored before accept(), because the callback given to runDialog reads outcome() once the
    // dialog has ended.
    m_outcome = ModelPickerOutcome{std::move(model)};
    accept();
}

QCoro::Task<std::optional<ModelPickerOutcome>> showModelPickerDialog(QWidget* parent, ModelDiscoveryService& discovery,
                                                                     PricingCatalog& pricing,
                                                                     ModelPickerRequest request) {
    auto* controller = new ModelPickerController(discovery, pricing, std::move(request));
    QPointer<ModelPickerDialog> dialog = new ModelPickerDialog(*controller, parent);
    // The dialog needs the controller in its constructor, so the controller is created first
    // without a parent and adopted here. From then on, deleting the dialog deletes it too, and a
    // listing still under way finds its self pointer null.
    controller->setParent(dialog);
    // Blocks the parent window, not the whole application.
    dialog->setWindowModality(Qt::WindowModal);
    // The task is kept rather than awaited on the spot. Awaiting it here would hold back start()
    // until the dialog had closed, and no model would ever be listed.
    QCoro::Task<std::optional<ModelPickerOutcome>> running =
        runDialog(dialog.data(), DialogShow::open, [](ModelPickerDialog& ended, int) { return ended.outcome(); });
    controller->start();
    co_return co_await std::move(running);
}

// _applyTheme only redraws icons here, so a change of look leaves the page, the query and the
// texts as they are.
void ModelPickerDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
