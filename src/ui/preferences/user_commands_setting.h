#pragma once

#include "ui/preferences/user_command_editor_dialog.h"

#include <QCoroTask>
#include <QWidget>

class QPushButton;
class QVBoxLayout;
class UserCommandsNotifier;

// "Your commands" of the Transforms section: one row per command with its
// command line, edit and delete; and "Add command".
class UserCommandsSetting final : public QWidget {
    Q_OBJECT
public:
    UserCommandsSetting(UserCommandsNotifier& commands, UserCommandEditorServices services, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    QWidget* list() const { return m_list; }

    QCoro::Task<> addCommand();
    QCoro::Task<> editCommand(QString id);
    QCoro::Task<> confirmDelete(QString id);

private:
    void rebuild();
    QWidget* makeRow(const UserCommand& command);

    UserCommandsNotifier& m_commands;
    UserCommandEditorServices m_services;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPushButton* m_add;
    bool m_dialogOpen = false;
};
