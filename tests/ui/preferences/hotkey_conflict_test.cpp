// The transform-hotkey editor's rules: the conflict check against the
// palette hotkey and the other assignments, the offered transforms, and when
// Save is possible.

#include "core/models/key_tables.h"
#include "transforms/transform_registry.h"
#include "ui/preferences/hotkey_conflict.h"
#include "ui/preferences/transform_hotkey_editor_controller.h"

#include <gtest/gtest.h>

namespace {

using M = HotkeyModifier;

// Exercises the hotkey rules as plain logic, with no widgets and no waiting. The conflict check is
// a free function that gets the recorded chord, the chosen transform, the palette chord, the
// assignments and the catalogue, and returns a message or nothing. The editor controller is built
// from the catalogue, the assignments and the palette chord, plus the assignment being edited, if
// there is one. Each change to its transform, chord or availability message is followed by asking
// whether saving is possible, and its result is read at the end. The name given to this helper
// must be in the key table, as the lookup is dereferenced unchecked.
HotkeyChord chord(const char* keyName, QList<M> modifiers) {
    const KeyInfo* info = keyForName(QString::fromLatin1(keyName));
    return HotkeyChord::create(KeyboardKey::physical(info->usage), modifiers);
}

// Builds a new registry on each call and returns the list by value, so nothing refers to the
// temporary registry afterwards.
QList<TransformDefinition> catalogue() {
    return TransformRegistry().all();
}

// Gives an empty string for an unknown id. Expected messages take the name from here, so renaming
// a transform does not break them.
QString nameOf(const QString& id) {
    for (const TransformDefinition& t : catalogue())
        if (t.id == id)
            return t.name;
    return {};
}

TEST(TransformHotkeyConflict, FirstMatchDecides) {
    // "gone.transform" stands for an assignment whose transform is not in the catalogue: its chord
    // still counts as taken, but the message has no name to show.
    const QList<TransformHotkey> assignments = {
        {QStringLiteral("case.upper"), chord("keyU", {M::control, M::alt}), false},
        {QStringLiteral("gone.transform"), chord("keyG", {M::control, M::alt}), false},
        {QStringLiteral("case.lower"), chord("keyL", {M::alt, M::control}), true},
    };
    const QString taken = QStringLiteral("This combination is already assigned to ");
    struct Case {
        std::optional<HotkeyChord> recorded;
        QString chosen;
        std::optional<HotkeyChord> palette;
        std::optional<QString> message;
    };
    // The default palette chord as a user records it: physical comma.
    const HotkeyChord physicalDefault = chord("comma", {M::shift, M::control});
    // With no palette chord given, the default one is compared, so Ctrl+Shift+comma conflicts;
    // once the palette is set to Meta+P, that same chord is free. The order of modifiers does not
    // matter, as Alt+Control+U matches the stored Control+Alt+U, but the set must be equal:
    // Control+U alone is no conflict.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("case.snake"), std::nullopt, std::nullopt},
        {physicalDefault, QStringLiteral("case.snake"), std::nullopt,
         QStringLiteral("This combination is already used as the global hotkey.")},
        {physicalDefault, QStringLiteral("case.snake"), chord("keyP", {M::meta}), std::nullopt},
        {chord("keyP", {M::meta}), QStringLiteral("case.snake"), chord("keyP", {M::meta}),
         QStringLiteral("This combination is already used as the global hotkey.")},
        {chord("keyU", {M::alt, M::control}), QStringLiteral("case.snake"), std::nullopt,
         taken + u'"' + nameOf(QStringLiteral("case.upper")) + QStringLiteral("\".")},
        {chord("keyG", {M::control, M::alt}), QStringLiteral("case.snake"), std::nullopt,
         taken + QStringLiteral("another transform.")},
        // Editing an assignment and keeping its own chord.
        {chord("keyU", {M::control, M::alt}), QStringLiteral("case.upper"), std::nullopt, std::nullopt},
        {chord("keyU", {M::control}), QStringLiteral("case.snake"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case is labelled with its chord and transform, since the loop would otherwise not
        // tell which one failed.
        EXPECT_EQ(transformHotkeyConflict(c.recorded, c.chosen, c.palette, assignments, catalogue()), c.message)
            << (c.recorded ? c.recorded->displayName().toStdString() : "none") << " for " << c.chosen.toStdString();
    }
}

TEST(TransformHotkeyEditor, OffersOnlyTransformsWithoutAHotkeyExceptTheEditedOne) {
    const QList<TransformHotkey> assignments = {
        {QStringLiteral("case.upper"), chord("keyU", {M::control, M::alt}), false},
        {QStringLiteral("case.lower"), chord("keyL", {M::control, M::alt}), false},
    };
    const auto ids = [](const QList<TransformDefinition>& list) {
        QStringList out;
        for (const TransformDefinition& t : list)
            out << t.id;
        return out;
    };
    // The last argument is the assignment being edited; nullopt means a new one is added, so both
    // transforms that already have a hotkey drop out.
    TransformHotkeyEditorController adding({catalogue(), assignments, std::nullopt}, std::nullopt);
    const QStringList offered = ids(adding.choices());
    EXPECT_FALSE(offered.contains(QStringLiteral("case.upper")));
    EXPECT_FALSE(offered.contains(QStringLiteral("case.lower")));
    EXPECT_EQ(offered.size(), catalogue().size() - 2);
    QStringList expected;
    for (const TransformDefinition& t : catalogue())
        if (t.id != QStringLiteral("case.upper") && t.id != QStringLiteral("case.lower"))
            expected << t.id;
    // Comparing lists also compares their order, which the size and contains checks above do not.
    EXPECT_EQ(offered, expected) << "catalogue order";

    // Editing case.upper puts its own transform back among the choices, while case.lower, taken by
    // another assignment, stays out.
    TransformHotkeyEditorController editing({catalogue(), assignments, std::nullopt}, assignments.first());
    const QStringList offeredWhenEditing = ids(editing.choices());
    EXPECT_TRUE(offeredWhenEditing.contains(QStringLiteral("case.upper")));
    EXPECT_FALSE(offeredWhenEditing.contains(QStringLiteral("case.lower")));
    editing.chooseTransform(QStringLiteral("case.snake"));
    EXPECT_EQ(editing.transformId(), QStringLiteral("case.upper")) << "the transform is fixed when editing";
}

TEST(TransformHotkeyEditor, SaveNeedsTransformModifiedChordNoConflictAndAGrabbableChord) {
    // With no assignments and no palette chord given, the default palette chord is the only one
    // left to conflict with.
    TransformHotkeyEditorController editor({catalogue(), {}, std::nullopt}, std::nullopt);
    EXPECT_FALSE(editor.canSave());
    editor.chooseTransform(QStringLiteral("case.snake"));
    EXPECT_FALSE(editor.canSave()) << "no chord yet";
    // A chord without modifiers is accepted as input but reported through modifierError, and that
    // alone blocks saving.
    editor.setChord(chord("keyK", {}));
    EXPECT_EQ(editor.modifierError(), QStringLiteral("Add a modifier key to make this a safe global shortcut."));
    EXPECT_FALSE(editor.canSave());
    editor.setChord(chord("comma", {M::control, M::shift}));
    EXPECT_TRUE(editor.conflict().has_value());
    EXPECT_FALSE(editor.canSave());
    editor.setChord(chord("keyK", {M::control, M::alt}));
    EXPECT_TRUE(editor.canSave());
    // The message says the chord cannot be grabbed and blocks saving. It belongs to the chord that
    // was set at the time, so the next setChord drops it.
    editor.setUnavailableMessage(QStringLiteral("held elsewhere"));
    EXPECT_FALSE(editor.canSave());
    editor.setChord(chord("keyJ", {M::control, M::alt}));
    EXPECT_TRUE(editor.canSave()) << "a new chord is checked anew";
    editor.setSkipPreview(true);
    const std::optional<TransformHotkey> result = editor.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->transformId, QStringLiteral("case.snake"));
    // The modifiers are listed in the other order on purpose: equality must not depend on it.
    EXPECT_TRUE(hotKeyChordEquals(result->hotKey, chord("keyJ", {M::alt, M::control})));
    EXPECT_TRUE(result->skipPreview);
}

TEST(TransformHotkeyEditor, SkipPreviewSubtitleFollowsWhetherTheTransformAsks) {
    TransformHotkeyEditorController editor({catalogue(), {}, std::nullopt}, std::nullopt);
    editor.chooseTransform(QStringLiteral("custom.instruction"));
    // The subtitle is worked out from the transform chosen at the moment, so switching from one
    // that asks for input to an instant one changes it on the same controller.
    EXPECT_TRUE(editor.skipPreviewSubtitle().contains(QStringLiteral("This transform asks for input first")));
    editor.chooseTransform(QStringLiteral("case.snake"));
    EXPECT_TRUE(editor.skipPreviewSubtitle().endsWith(
        QStringLiteral("Instant transforms paste straight back without opening the palette.")));
}

} // namespace
