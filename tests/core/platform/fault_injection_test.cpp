/*
 * Arms a numbered file operation to fail and checks what callers of the file layer then see. The
 * first test pins down the counting and the one-time or lasting failure; the second relies on both
 * to break a copy at each of its operations.
 */
#include "platform/fault_injection.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/run_error.h"
#include "support/temp_folder.h"

namespace tulvex {
namespace {

// Disarms on scope exit, also when an ASSERT returns early, so an armed fault can't reach the next
// test. Declared after the folder, it is destroyed before it.
struct DisarmAfter {
    ~DisarmAfter() { fault::Disarm(); }
};

TEST(FaultInjection, TheChosenOperationFailsOnceOrFromThenOn) {
    test::TempFolder dir;
    dir.write("a.txt", "a");
    DisarmAfter guard;
    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent);
        fault::Arm(2, err::DiskFull, persistent);
        EXPECT_NO_THROW(FileLength(dir.internal("a.txt")));
        try {
            FileLength(dir.internal("a.txt"));
            ADD_FAILURE() << "the second operation should fail";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::DiskFull);
        }
        if (persistent)
            EXPECT_THROW(FileLength(dir.internal("a.txt")), RunError);
        else
            EXPECT_NO_THROW(FileLength(dir.internal("a.txt")));
        // The refused operation counts too: one success, one failure and the last call make 3. The
        // second pass also expects 3, so arming must restart the count.
        EXPECT_EQ(fault::OperationCount(), 3u);
    }
}

TEST(FaultInjection, AFailedCopyLeavesNoPartialTarget) {
    test::TempFolder dir;
    dir.write("src.frm", std::string(300000, 'x'));
    dir.write("dst.frm", "earlier copy");
    DisarmAfter guard;
    // Count the operations of a clean copy, then fail each of them in turn.
    fault::ResetCount();
    CopyFile(dir.internal("src.frm"), dir.internal("dst.frm"));
    const auto operations = fault::OperationCount();
    ASSERT_GT(operations, 4u);
    for (std::uint64_t n = 1; n <= operations; ++n) {
        SCOPED_TRACE(n);
        // The clean copy above replaced this text, so it is put back before each round.
        dir.write("dst.frm", "earlier copy");
        fault::Arm(n, err::DiskFull, false);
        EXPECT_THROW(CopyFile(dir.internal("src.frm"), dir.internal("dst.frm")), RunError);
        fault::Disarm();
        EXPECT_EQ(dir.read("dst.frm"), "earlier copy");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "temporary file left";
    }
}

}  // namespace
}  // namespace tulvex
