#pragma once

class QWidget;
struct DesktopDialogsContext;

// The preferences pages of the AI layer, made for the preferences dialog.
QWidget* makeAiSettingsPage(const DesktopDialogsContext& context, QWidget* parent);
QWidget* makeUsageSettingsPage(const DesktopDialogsContext& context, QWidget* parent);
