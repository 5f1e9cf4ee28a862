#pragma once

#include <QWidget>

class PaletteChainTrail;
class PaletteController;
class PaletteHeaderStrip;
class PaletteResizeHandle;
class PaletteResultPreview;
class PaletteSearchField;
class PaletteSourceStrip;
class PaletteTransformList;
class PaletteTransformsNotifier;

// The palette screen: header strip, chain trail (while the chain has steps),
// source-text strip, search field, divider, transform list and, while a
// preview is shown, the resize handle and the preview. A thin view over
// PaletteController: it draws the controller's state, hands every key press to
// the controller's key map before the search field sees it, and reports
// clicks, edits, drags and focus. The widget itself holds the focus in vim
// normal mode.
class CommandPaletteView final : public QWidget {
    Q_OBJECT
public:
    CommandPaletteView(PaletteController& controller, PaletteTransformsNotifier& transforms, QWidget* parent = nullptr);
    ~CommandPaletteView() override;

    PaletteController& controller() { return m_controller; }
    PaletteHeaderStrip* headerStrip() const { return m_header; }
    PaletteChainTrail* chainTrail() const { return m_trail; }
    PaletteSourceStrip* sourceStrip() const { return m_source; }
    PaletteSearchField* searchField() const { return m_search; }
    PaletteTransformList* transformList() const { return m_list; }
    PaletteResizeHandle* resizeHandle() const { return m_handle; }
    PaletteResultPreview* preview() const { return m_preview; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab never moves the focus here: it chains.
    bool focusNextPrevChild(bool next) override;

private:
    void _sync();
    void _syncPreviewText();
    void _syncPreviewHeight();
    void _onFocusChanged();

    PaletteController& m_controller;
    PaletteHeaderStrip* m_header;
    PaletteChainTrail* m_trail;
    PaletteSourceStrip* m_source;
    PaletteSearchField* m_search;
    PaletteTransformList* m_list;
    PaletteResizeHandle* m_handle;
    PaletteResultPreview* m_preview;
};
