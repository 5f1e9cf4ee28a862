/*
 * Exercises an undo history of text transformations. A chain is a list of steps plus a cursor that
 * counts how many are applied: undo(), redo() and jumpTo() move the cursor and keep the steps,
 * while commit() cuts off the steps after it and appends one. The working text is the output of
 * the last applied step, the first step's stored input when all are undone, or the caller's text
 * when there are no steps.
 */
#include "core/models/palette_chain.h"

#include <gtest/gtest.h>

namespace {

ChainStep step(const QString& name, const QString& input, const QString& output) {
    return ChainStep{QStringLiteral("id.") + name, name, input, output};
}

const QString kSource = QStringLiteral("abc");
const ChainStep kA = step(QStringLiteral("A"), QStringLiteral("abc"), QStringLiteral("ABC"));
const ChainStep kB = step(QStringLiteral("B"), QStringLiteral("ABC"), QStringLiteral("CBA"));
// Takes the same input as kB, so either can follow kA.
const ChainStep kC = step(QStringLiteral("C"), QStringLiteral("ABC"), QStringLiteral("abc!"));

PaletteChain chainOf(std::initializer_list<ChainStep> steps) {
    PaletteChain chain;
    for (const ChainStep& s : steps)
        chain.commit(s);
    return chain;
}

} // namespace

TEST(PaletteChain, FreshChainIsEmpty) {
    PaletteChain chain;
    EXPECT_EQ(chain.workingText(kSource), kSource);
    EXPECT_FALSE(chain.undo());
    EXPECT_FALSE(chain.redo());
    EXPECT_FALSE(chain.isNotEmpty());
    EXPECT_TRUE(chain.stepNames().isEmpty());
    EXPECT_TRUE(chain.appliedSteps().isEmpty());
    EXPECT_EQ(chain.cursor(), 0);
}

TEST(PaletteChain, UndoWalksBackToFirstInputIgnoringSourceArgument) {
    PaletteChain chain = chainOf({kA, kB});
    EXPECT_EQ(chain.cursor(), 2);
    // With steps applied the argument is ignored, even when it equals another step's text.
    for (const QString& x : {QStringLiteral("x"), kA.outputText, kB.outputText})
        EXPECT_EQ(chain.workingText(x), kB.outputText);

    EXPECT_TRUE(chain.undo());
    EXPECT_EQ(chain.workingText(kB.outputText), kA.outputText);
    EXPECT_TRUE(chain.undo());
    // Everything undone: the stored first input wins over whatever the caller passes.
    EXPECT_EQ(chain.workingText(kB.outputText), kA.inputText);
    EXPECT_FALSE(chain.undo());
    EXPECT_EQ(chain.cursor(), 0);
    // Undone steps still count, as they can be redone.
    EXPECT_TRUE(chain.isNotEmpty());

    EXPECT_TRUE(chain.redo());
    EXPECT_TRUE(chain.redo());
    EXPECT_FALSE(chain.redo());
    EXPECT_EQ(chain.cursor(), 2);
    EXPECT_EQ(chain.workingText(kSource), kB.outputText);
}

TEST(PaletteChain, CommitAfterUndoDiscardsRedoHistory) {
    PaletteChain chain = chainOf({kA, kB});
    ASSERT_TRUE(chain.undo());
    chain.commit(kC);
    // kB was undone and is cut off by the commit, so it cannot come back through redo().
    EXPECT_EQ(chain.steps(), (QList<ChainStep>{kA, kC}));
    EXPECT_EQ(chain.cursor(), 2);
    EXPECT_FALSE(chain.redo());
    EXPECT_EQ(chain.workingText(kSource), kC.outputText);

    // Committing with everything undone starts over.
    chain.jumpTo(0);
    chain.commit(kB);
    EXPECT_EQ(chain.steps(), (QList<ChainStep>{kB}));
    EXPECT_EQ(chain.cursor(), 1);
}

TEST(PaletteChain, JumpToClampsIntoRange) {
    struct Case {
        qsizetype target;
        qsizetype expected;
    };
    // With two steps the cursor may be 0 to 2, so -5 ends at 0 and 99 at 2.
    const Case cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {99, 2}};
    for (const Case& c : cases) {
        PaletteChain chain = chainOf({kA, kB});
        chain.jumpTo(c.target);
        EXPECT_EQ(chain.cursor(), c.expected) << c.target;
    }
    PaletteChain chain = chainOf({kA, kB});
    chain.jumpTo(1);
    EXPECT_EQ(chain.workingText(kSource), kA.outputText);
    EXPECT_EQ(chain.steps().size(), 2);
}

TEST(PaletteChain, NamesListAllStepsButAppliedStepsOnlyTheApplied) {
    // kC's input is not kB's output; commit() stores it all the same and does not insist that
    // steps fit together.
    PaletteChain chain = chainOf({kA, kB, kC});
    chain.jumpTo(1);
    EXPECT_EQ(chain.stepNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(chain.appliedSteps(), QList<ChainStep>{kA});
    chain.jumpTo(0);
    EXPECT_TRUE(chain.isNotEmpty());
    EXPECT_EQ(chain.stepNames().size(), 3);
    EXPECT_TRUE(chain.appliedSteps().isEmpty());
}

TEST(PaletteChain, AppliedStepsIsAnIndependentCopy) {
    PaletteChain chain = chainOf({kA});
    QList<ChainStep> applied = chain.appliedSteps();
    chain.commit(kB);
    chain.undo();
    // Replaces kB in the chain, which must not reach the list taken before.
    chain.commit(kC);
    EXPECT_EQ(applied, QList<ChainStep>{kA});

    applied.append(kB);
    applied[0].outputText = QStringLiteral("changed");
    EXPECT_EQ(chain.steps(), (QList<ChainStep>{kA, kC}));
    EXPECT_EQ(chain.appliedSteps(), (QList<ChainStep>{kA, kC}));
}

TEST(PaletteChain, ClearRemovesEverything) {
    PaletteChain chain = chainOf({kA, kB});
    // Leaves kB undone, so that the redo() check below shows clear() dropping undone steps too.
    chain.undo();
    chain.clear();
    EXPECT_FALSE(chain.isNotEmpty());
    EXPECT_EQ(chain.cursor(), 0);
    EXPECT_FALSE(chain.redo());
    // The stored first input is gone as well, so the caller's text is used again.
    EXPECT_EQ(chain.workingText(QStringLiteral("fresh")), QStringLiteral("fresh"));
}
