#pragma once

#include "ui/palette/palette_controller.h"

#include <QLabel>
#include <QWidget>
#include <optional>

class QLineEdit;

// The small rounded "INSERT" / "NORMAL" label at the end of the search field.
class VimModeBadge final : public QLabel {
    Q_OBJECT
public:
    explicit VimModeBadge(QWidget* parent = nullptr);
    void setMode(PaletteVimMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaletteVimMode m_mode = PaletteVimMode::normal;
};

// The palette's borderless search field: a leading search icon, a hint that
// depends on the vim mode, and the mode badge while vim mode is on. Edits go
// out whole through edited(); the controller's resets come in through setText.
class PaletteSearchField final : public QWidget {
    Q_OBJECT
public:
    explicit PaletteSearchField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    VimModeBadge* badge() const { return m_badge; }
    void setMode(std::optional<PaletteVimMode> mode);
    // Sets the text without reporting it as an edit.
    void setText(const QString& text);

Q_SIGNALS:
    void edited(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _syncTheme();

    QLineEdit* m_edit;
    VimModeBadge* m_badge;
    QAction* m_searchIcon = nullptr;
    std::optional<PaletteVimMode> m_mode;
    bool m_modeSet = false;
};
