#pragma once

#include <QWidget>

class AppActionCollection;
class FullWindowAppBar;
class FullWindowController;
class NavigatorPanel;
class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;
class TextInputPane;
class TextOutputPane;

// The full-window editor: the app bar, a slot for the update banner, and
// three columns — the navigator (or the history, by the switch above it),
// the input and the output — split by thin dividers. Bound to its controller.
class FullWindowScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNavigatorWidth = 280;

    FullWindowScreen(FullWindowController& controller, AppActionCollection& actions, QWidget* parent = nullptr);

    // Places the update banner under the app bar (the screen takes ownership).
    void setUpdateBanner(QWidget* banner);
    // Places the history list beside the navigator, behind the "History" switch.
    void setHistoryView(QWidget* history);
    void showHistory(bool shown);
    bool isHistoryShown() const;

    FullWindowAppBar* appBar() const { return m_appBar; }
    NavigatorPanel* navigator() const { return m_navigator; }
    TextInputPane* inputPane() const { return m_input; }
    TextOutputPane* outputPane() const { return m_output; }
    QAbstractButton* transformsTab() const { return m_transformsTab; }
    QAbstractButton* historyTab() const { return m_historyTab; }

private:
    void _syncOutput();

    FullWindowController& m_controller;
    FullWindowAppBar* m_appBar;
    QVBoxLayout* m_column;
    QWidget* m_banner = nullptr;
    QAbstractButton* m_transformsTab;
    QAbstractButton* m_historyTab;
    QStackedWidget* m_leftStack;
    NavigatorPanel* m_navigator;
    QWidget* m_history = nullptr;
    TextInputPane* m_input;
    TextOutputPane* m_output;
};
