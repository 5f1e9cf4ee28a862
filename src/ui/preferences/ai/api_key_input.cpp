/*
 * Builds the key row and keeps it a mirror of an ApiKeyController. Typing, Enter and the buttons
 * become edit, save, clear and load calls on the controller, and its changed signal comes back to
 * _sync, which derives text, enabled state and visibility from the controller alone. Whether the
 * key is readable is the one piece of state held here, in m_revealed. Reading the store starts
 * only at the end of the constructor, once the widgets and connections exist.
 */
#include "ui/preferences/ai/api_key_input.h"

#include "ui/preferences/ai/api_key_controller.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The controller is made in the initialiser list because the body already asks it for the caption
// and the hint. As a child of this widget it is deleted with it.
ApiKeyInput::ApiKeyInput(ApiKeyStore& store, AiProvider provider, QWidget* parent)
    : QWidget(parent), m_controller(new ApiKeyController(store, provider, this)) {
    setObjectName(QStringLiteral("apiKeyInput"));
    m_caption = new QLabel(m_controller->caption(), this);
    m_caption->setProperty("fieldLabel", true);

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(36);
    m_progress->setAccessibleName(tr("Reading the stored key"));

    m_row = new QWidget(this);
    m_field = new QLineEdit(m_row);
    m_field->setObjectName(QStringLiteral("apiKeyField"));
    m_field->setProperty("outlined", true);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(m_controller->hint());
    m_field->setAccessibleName(m_controller->caption());
    m_field->setAccessibleDescription(m_controller->hint());
    // The stored key must never reach another program through the clipboard
    // by accident or be dragged out.
    m_field->setDragEnabled(false);
    m_caption->setBuddy(m_field);
    // The icon stays empty until _applyTheme, because the picture depends on both the palette and
    // m_revealed.
    m_reveal = m_field->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_reveal->setObjectName(QStringLiteral("apiKeyReveal"));
    m_reveal->setToolTip(tr("Show key"));
    m_reveal->setText(tr("Show key"));

    m_save = new QToolButton(m_row);
    m_save->setObjectName(QStringLiteral("apiKeySave"));
    m_save->setToolTip(tr("Save"));
    m_save->setAccessibleName(tr("Save"));
    m_save->setAutoRaise(true);
    m_clear = new QToolButton(m_row);
    m_clear->setObjectName(QStringLiteral("apiKeyClear"));
    m_clear->setToolTip(tr("Clear"));
    m_clear->setAccessibleName(tr("Clear"));
    m_clear->setAutoRaise(true);
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(m_field, 1);
    rowLayout->addWidget(m_save);
    rowLayout->addWidget(m_clear);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("apiKeyNote"));
    m_note->setWordWrap(true);
    m_note->setFont(AppTheme::font(TextStyle::bodySmall));
    m_problem = new QLabel(this);
    setTextTone(m_problem, TextTone::error);
    m_problem->setObjectName(QStringLiteral("apiKeyProblem"));
    m_problem->setWordWrap(true);
    m_problem->setFont(AppTheme::font(TextStyle::bodySmall));
    m_problem->setAccessibleName(tr("Credential store problem"));
    m_retry = new QPushButton(tr("Try again"), this);
    m_retry->setObjectName(QStringLiteral("apiKeyRetry"));
    m_retry->setAccessibleName(tr("Try again"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_caption);
    layout->addWidget(m_progress);
    layout->addWidget(m_row);
    layout->addWidget(m_note);
    layout->addWidget(m_problem);
    layout->addWidget(m_retry, 0, Qt::AlignLeft);

    // textEdited fires for the user's typing but not for setText, so text that _sync writes into
    // the field is not sent back as an edit.
    connect(m_field, &QLineEdit::textEdited, m_controller, &ApiKeyController::edit);
    connect(m_field, &QLineEdit::returnPressed, m_controller, [this] { m_controller->save(); });
    connect(m_save, &QToolButton::clicked, m_controller, [this] { m_controller->save(); });
    connect(m_clear, &QToolButton::clicked, m_controller, [this] { m_controller->clear(); });
    connect(m_retry, &QPushButton::clicked, m_controller, [this] { m_controller->load(); });
    connect(m_reveal, &QAction::triggered, this, [this] {
        m_revealed = !m_revealed;
        m_field->setEchoMode(m_revealed ? QLineEdit::Normal : QLineEdit::Password);
        const QString tip = m_revealed ? tr("Hide key") : tr("Show key");
        m_reveal->setToolTip(tip);
        m_reveal->setText(tip);
        // The flipped flag also changes the picture: eyeOff while the key is readable, eye while
        // it is hidden.
        _applyTheme();
    });
    connect(m_controller, &ApiKeyController::changed, this, &ApiKeyInput::_sync);
    _applyTheme();
    _sync();
    // Loading comes last so that the changed signals it causes already have _sync as their
    // listener.
    m_controller->load();
}

// Draws the icons again from the current palette. It ends in _sync, so a new look also sets the
// note's tone again; every widget must therefore exist before the first call.
void ApiKeyInput::_applyTheme() {
    const ColorScheme theme = themeScheme(palette());
    const QColor muted = theme.color(SchemeRole::onSurfaceVariant);
    m_reveal->setIcon(appIcon(m_revealed ? AppIcon::eyeOff : AppIcon::eye, muted));
    m_save->setIcon(appIcon(AppIcon::save, theme.color(SchemeRole::primary)));
    m_clear->setIcon(appIcon(AppIcon::trash, theme.color(SchemeRole::error)));
    _sync();
}

// Works from the controller's present state and remembers no earlier one, so it may run after any
// change and any number of times.
void ApiKeyInput::_sync() {
    const ApiKeyController& c = *m_controller;
    const bool loading = c.status() == ApiKeyController::Status::loading;
    m_progress->setVisible(loading);
    m_row->setVisible(!loading);
    // setText moves the cursor to the end and drops the undo history. Without the comparison, a
    // changed signal caused by typing in the middle of the key would throw the cursor out of
    // place.
    if (m_field->text() != c.text())
        m_field->setText(c.text());
    m_field->setEnabled(c.canEdit());
    const bool storeMissing =
        c.status() == ApiKeyController::Status::unavailable || c.status() == ApiKeyController::Status::failed;
    // An unreachable store must not read as "no key".
    m_field->setPlaceholderText(storeMissing ? tr("Credential store unavailable") : c.hint());
    m_save->setEnabled(c.canSave());
    m_clear->setEnabled(c.canClear());
    // With the store out of reach the note is emptied and hidden, leaving the problem text and
    // "Try again" in its place.
    const QString note = storeMissing ? QString() : c.note();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    setTextTone(m_note, c.showsSavedNote() ? TextTone::accent : TextTone::secondary);
    m_problem->setText(c.problem());
    // Visibility follows the problem text itself, not storeMissing, so a problem can also appear
    // beside a field that is still in use.
    m_problem->setVisible(!c.problem().isEmpty());
    m_retry->setVisible(storeMissing);
}

void ApiKeyInput::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
