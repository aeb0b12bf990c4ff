// The message-box flags, the filter conversion, the real message box and the
// replaceable current services.
#include "controls/UiServices.h"
#include "support/FakeUiServices.h"
#include "support/file_dialog_listing.h"
#include "support/scratch_folder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Default and Escape answers per flag set. MB_DEFBUTTONn picks the nth button, and a number past
// the last button falls back to the first. Escape gives IDCANCEL where there is a Cancel button,
// IDOK for a lone OK, and 0 where no button answers it.
TEST(MessageBoxFlags, ButtonsDefaultAndEscapeAnswers)
{
    struct Case
    {
        unsigned flags;
        std::vector<int> answers;
        int defaultAnswer;
        int escapeAnswer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, {IDOK}, IDOK, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, 0},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, 0},  // past the last button
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageBoxAnswers(c.flags), c.answers) << std::hex << c.flags;
        EXPECT_EQ(messageBoxDefaultAnswer(c.flags), c.defaultAnswer) << std::hex << c.flags;
        EXPECT_EQ(messageBoxEscapeAnswer(c.flags), c.escapeAnswer) << std::hex << c.flags;
    }
}

// Each "description|patterns|" pair becomes "description (patterns)" and pairs are joined with
// ";;". A ';' between patterns becomes a space, "*.*" becomes "*", and a string without bars
// passes through unchanged.
TEST(QtFileFilter, BarSeparatedPairsBecomeQtFilters)
{
    EXPECT_EQ(qtFileFilter("wfdisc files|*.wfdisc||"), "wfdisc files (*.wfdisc)");
    EXPECT_EQ(qtFileFilter("wfdisc files|*.wfdisc|All files|*.*||"),
              "wfdisc files (*.wfdisc);;All files (*)");
    EXPECT_EQ(qtFileFilter("All files(*.*)|*.*||"), "All files(*.*) (*)");
    EXPECT_EQ(qtFileFilter("Archives|*.gz;*.Z|"), "Archives (*.gz *.Z)");
    EXPECT_EQ(qtFileFilter("Some|*.w;*.*;a*.*|"), "Some (*.w * a*.*)");
    EXPECT_EQ(qtFileFilter("Text (*.txt)"), "Text (*.txt)");
}

// Runs `act` on the message box once it is up.
void WhenBoxShows(const std::function<void(QMessageBox*)>& act)
{
    // messageBox blocks in the box's own event loop, so a zero-delay timer is what lets act run
    // while the box is up. ASSERT_NE returns only from this lambda.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
}

// Three boxes are shown. MB_DEFBUTTON2 makes No the default of Yes/No/Cancel. Abort/Retry/Ignore
// has Escape answer 0, so Escape leaves that box open until a button is clicked. OK/Cancel answers
// IDCANCEL to Escape.
TEST(QtUiServices, MessageBoxHasTheFlagsButtonsIconAndAnswers)
{
    QtUiServices services;

    WhenBoxShows([](QMessageBox* box) {
        EXPECT_EQ(box->text(), "Convert the data received so far?");
        EXPECT_EQ(box->windowTitle(), "Quellor");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(services.messageBox(nullptr, "Convert the data received so far?", "Quellor",
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDCANCEL);

    WhenBoxShows([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        QTest::keyClick(box, Qt::Key_Escape);  // no way out but the buttons
        EXPECT_TRUE(box->isVisible());
        box->button(QMessageBox::Ignore)->click();
    });
    EXPECT_EQ(services.messageBox(nullptr, "Server i/o error", "Quellor",
                                  MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION),
              IDIGNORE);

    WhenBoxShows([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(services.messageBox(nullptr, "Not channel selected", "Quellor", MB_OKCANCEL | MB_ICONSTOP),
              IDCANCEL);
}

TEST(QtUiServices, FileDialogsShowTheFilterNamesAndAllFilesListsEveryFile)
{
    ScratchFolder scratch{"controls_filedialogs"};
    const QString folder = QString::fromStdString(scratch.path());
    for (const char* name : {"README", "notes.txt"})
        std::ofstream(scratch.file(name)) << "notes\n";
    // This filter becomes "All files(*.*) (*)". The dialog shows only the name, and "*" also lists
    // README, which has no extension.
    const QString filter = qtFileFilter(QStringLiteral("All files(*.*)|*.*||"));
    QtUiServices services;
    const std::function<QString()> dialogs[] = {
        [&] { return services.getOpenFileName(nullptr, QStringLiteral("Open"), folder, filter); },
        [&] { return services.getSaveFileName(nullptr, QStringLiteral("Save"), folder, filter, QString()); },
    };
    for (const auto& ask : dialogs) {
        QStringList shownFilters;
        QStringList listed;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownFilters = ShownFilterNames(*dialog);
            listed = ListedNames(*dialog, QStringLiteral("README"));
            dialog->reject();
        });
        // Rejecting the dialog yields an empty file name.
        EXPECT_TRUE(ask().isEmpty());
        EXPECT_EQ(shownFilters, QStringList{QStringLiteral("All files(*.*)")});
        EXPECT_EQ(listed, (QStringList{"README", "notes.txt"}));
    }
}

TEST(QtUiServices, StartProgramReportsAFailedStart)
{
    QtUiServices services;
    std::string error;
    // A program that fails to start gives false and a non-empty error text, while a successful
    // start gives true.
    EXPECT_FALSE(services.startProgram("/nonexistent/lorvane", {"/tmp/x.wfdisc"}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(services.startProgram("/bin/true", {}, &error));
    EXPECT_FALSE(services.openLink(""));  // an empty link opens nothing
}

// By default uiServices() is the Qt implementation. Each FakeUiServices is current while it lives,
// and its destruction brings back the one before. inner's scripted answer is used first; after
// that the default answer (IDYES for MB_YESNO) is returned. Boxes are recorded only by the fake
// that is current.
TEST(UiServicesCurrent, AFakeIsCurrentWhileItLivesAndNestsBack)
{
    UiServices* real = &uiServices();
    EXPECT_NE(dynamic_cast<QtUiServices*>(real), nullptr);
    {
        FakeUiServices outer;
        EXPECT_EQ(&uiServices(), &outer);
        {
            FakeUiServices inner;
            inner.messageBoxAnswers = {IDNO};
            EXPECT_EQ(uiServices().messageBox(nullptr, "t", "c", MB_YESNO), IDNO);
            EXPECT_EQ(uiServices().messageBox(nullptr, "t", "c", MB_YESNO), IDYES);  // default
            EXPECT_EQ(inner.messageBoxes.size(), 2u);
        }
        EXPECT_EQ(&uiServices(), &outer);
        EXPECT_TRUE(outer.messageBoxes.empty());
    }
    EXPECT_EQ(&uiServices(), real);
}

}  // namespace
