/*
 * Shows a reference file as one elided line with an icon and looks up its state in a coroutine.
 * Setting a path, or showing the chip again, clears the old status, draws the bare path and starts
 * a check under a new generation number. When the check ends, its answer is stored, drawn and
 * announced only if that number is still the current one. The text is built afresh from the path
 * and status whenever it is drawn or measured.
 */
#include "ui/preferences/reference_file_chip.h"

#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

namespace {
// The size or absence only: file names are the user's.
Q_LOGGING_CATEGORY(lcChip, "tandry.ui.reference", QtInfoMsg)
} // namespace

ReferenceFileChip::ReferenceFileChip(const QString& path, QWidget* parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("referenceFileChip"));
    m_label->setFont(AppTheme::font(TextStyle::bodySmall));
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_icon);
    layout->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Comes last because it draws at once, using the label's font and width, and starts the first
    // check.
    setPath(path);
}

// Setting the same path again is not skipped; it starts a new check.
void ReferenceFileChip::setPath(const QString& path) {
    m_path = path;
    setToolTip(path);
    refresh();
}

void ReferenceFileChip::refresh() {
    // Clearing the status first makes isMissing() false, so the chip turns neutral and shows the
    // plain path while the check runs.
    m_status.reset();
    _render();
    // The raised number makes earlier checks stale: if check 1 is still waiting when refresh
    // starts check 2, check 1 finds 1 != 2 on return and is dropped.
    _check(m_path, ++m_generation);
}

// The path is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<> ReferenceFileChip::_check(QString path, quint64 generation) {
    QPointer<ReferenceFileChip> self(this);
    QCoro::Task<ReferenceFileStatus> checking = checkReferenceFile(path);
    ReferenceFileStatus status = co_await std::move(checking);
    // The chip may be destroyed during the wait, so `self` is tested before its generation is
    // read.
    if (!self || generation != self->m_generation)
        co_return;
    self->m_status = std::move(status);
    self->setToolTip(self->m_status->resolvedPath.isEmpty() ? self->m_path : self->m_status->resolvedPath);
    qCDebug(lcChip).noquote() << QStringLiteral("reference file chip: %1")
                                     .arg(self->m_status->exists ? formatFileSize(self->m_status->sizeBytes.value_or(0))
                                                                 : QStringLiteral("not found"));
    self->_render();
    // Emitted after the status is stored and drawn, so listeners read the new state.
    Q_EMIT self->statusChanged();
}

QString ReferenceFileChip::text() const {
    if (!m_status)
        return m_path;
    // The file name is empty for a path that ends in a slash, such as "/docs/"; the whole path is
    // used then.
    QString line = QFileInfo(m_path).fileName();
    if (line.isEmpty())
        line = m_path;
    // A link names where it leads: that file is what a run would send.
    if (!m_status->resolvedPath.isEmpty() && m_status->resolvedPath != m_path)
        line += QStringLiteral(" → ") + m_status->resolvedPath;
    // Tested before existence, so this more exact message wins whatever `exists` says.
    if (m_status->notAFile)
        return line + tr(" · not a regular file");
    if (!m_status->exists)
        return line + tr(" · not found");
    return line + QStringLiteral(" · ") + formatFileSize(m_status->sizeBytes.value_or(0));
}

// Measures the full text, not the elided label, so a squeezed chip still asks for the room it
// needs. Of the 24 extra pixels, 14 are the icon and 4 the spacing.
QSize ReferenceFileChip::sizeHint() const {
    const QFontMetrics metrics(m_label->font());
    return {metrics.horizontalAdvance(text()) + 24, std::max(metrics.height(), 16) + 2};
}

void ReferenceFileChip::_render() {
    const bool missing = isMissing();
    const QColor color = missing ? themeRoleColor(palette(), SchemeRole::error)
                                 : themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
    m_icon->setPixmap(appIcon(AppIcon::paperclip, color, 14).pixmap(14, 14));
    setTextTone(m_label, missing ? TextTone::error : TextTone::secondary);
    const QString full = text();
    const int room = std::max(40, m_label->width());
    // Cutting in the middle keeps the start of the name and the size or error at the end.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(full, Qt::ElideMiddle, room));
    setAccessibleName(full);
    m_label->setAccessibleName(full);
    // The text length feeds sizeHint, so the parent layout must be told to ask again.
    updateGeometry();
}

void ReferenceFileChip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again (the page revisited): the file may have changed meanwhile.
    if (m_shownOnce)
        refresh();
    m_shownOnce = true;
}

void ReferenceFileChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Shortens the full text again, since an already elided label could not grow back.
    m_label->setText(QFontMetrics(m_label->font()).elidedText(text(), Qt::ElideMiddle, std::max(40, m_label->width())));
}

void ReferenceFileChip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon's colour is fixed in its pixmap, so a palette change needs a new drawing.
    if (event->type() == QEvent::PaletteChange)
        _render();
}
