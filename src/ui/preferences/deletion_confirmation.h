#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Asks before an entry of the user's transform list goes: `title` ("Delete
// command?"), "\"<name>\" will be removed from your transform list.", with
// "Cancel" and "Delete". Answers whether to delete.
QCoro::Task<bool> confirmDeletion(QWidget* parent, QString title, QString name);
