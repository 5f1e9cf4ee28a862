#pragma once

#include "ui/preferences/preset_editor_dialog.h"

#include <QCoroTask>
#include <QWidget>

class CustomPresetsNotifier;
class QPushButton;
class QVBoxLayout;

// The custom preset list of the Transforms section: one row per preset with
// its instruction, linked file, edit and delete; and "Add custom transform".
class CustomPresetsSetting final : public QWidget {
    Q_OBJECT
public:
    CustomPresetsSetting(CustomPresetsNotifier& presets, ReferenceFilePicker picker, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QWidget* list() const { return m_list; }

    QCoro::Task<> addPreset();
    QCoro::Task<> editPreset(QString id);
    QCoro::Task<> confirmDelete(QString id);

private:
    void _rebuild();

    CustomPresetsNotifier& m_presets;
    ReferenceFilePicker m_picker;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPushButton* m_add;
    bool m_dialogOpen = false;
};
