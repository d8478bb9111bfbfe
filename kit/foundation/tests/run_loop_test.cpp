/*
 * Tests timers, the run-loop helpers, and the main and background queues, with the test thread
 * counting as the main thread. Timers and queued tasks run only while a test spins the loop with
 * runUntil, runFor, runPending or run. Each test therefore spins until the effect it checks has
 * happened, and sometimes a little longer to show that nothing more happens.
 */
#include "kit/foundation/queue.h"
#include "kit/foundation/run_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kit;

TEST(Timers, FireOnceInOrderOfTheirDelays) {
    std::vector<int> fired;
    // Far apart: timers that are both overdue when the loop wakes fire in the order they were made.
    auto late = after(1.5, [&] { fired.push_back(2); });
    // This timer is made second but has the shorter delay, so firing follows the delays.
    auto early = after(0.01, [&] { fired.push_back(1); });
    EXPECT_TRUE(late->isValid());
    ASSERT_TRUE(RunLoop::runUntil([&] { return fired.size() == 2; }, 30));
    // The short extra spin shows that neither timer fires a second time.
    RunLoop::runFor(0.1);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    // A timer that has fired reports itself invalid.
    EXPECT_FALSE(late->isValid());
    EXPECT_FALSE(early->isValid());
}

TEST(Timers, InvalidateStopsAndDroppingTheHandleDoesNot) {
    bool cancelled = false, dropped = false;
    auto timer = after(0.01, [&] { cancelled = true; });
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    // The returned handle is thrown away at once, and the timer still fires.
    after(0.01, [&] { dropped = true; });  // handle dropped at once
    EXPECT_TRUE(RunLoop::runUntil([&] { return dropped; }, 5));
    // Spinning past the cancelled timer's delay means that a firing would have been seen.
    RunLoop::runFor(0.05);
    EXPECT_FALSE(cancelled);
}

TEST(Timers, StartedFromAWorkerFireOnTheMainThread) {
    std::atomic<bool> onMain{false}, fired{false};
    std::thread([&] {
        // The timer has zero delay and is made on a thread that has already ended by the time it
        // fires.
        after(0, [&] {
            onMain = MainQueue::isMainThread();
            fired = true;
        });
    }).join();
    ASSERT_TRUE(RunLoop::runUntil([&] { return fired.load(); }, 5));
    EXPECT_TRUE(onMain);
}

TEST(RunLoopTest, RunReturnsAfterQuit) {
    bool ran = false;
    // The timer quits the loop that run() started, so run() returns.
    after(0.01, [&] {
        ran = true;
        RunLoop::quit();
    });
    RunLoop::run();
    EXPECT_TRUE(ran);
}

TEST(RunLoopTest, RunUntilAnswersFalseWhenTimeRunsOut) {
    EXPECT_FALSE(RunLoop::runUntil([] { return false; }, 0.05));
}

TEST(MainQueueTest, AsyncRunsOnALaterTurnInOrder) {
    std::vector<int> order;
    MainQueue::async([&] { order.push_back(1); });
    MainQueue::async([&] { order.push_back(2); });
    // async never runs the task before it returns, even when called on the main thread.
    EXPECT_TRUE(order.empty());
    RunLoop::runPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueueTest, SyncFromTheMainThreadRunsAtOnce) {
    ASSERT_TRUE(MainQueue::isMainThread());
    bool ran = false;
    MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainQueueTest, SyncFromAWorkerWaitsForTheMainThread) {
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    int valueSeenAfterSync = 0;
    std::thread worker([&] {
        int value = 0;
        EXPECT_FALSE(MainQueue::isMainThread());
        // The worker blocks until the main thread, spinning in runUntil, has run the task, and it
        // then sees value as 7.
        MainQueue::sync([&] {
            ranOnMain = MainQueue::isMainThread();
            value = 7;
        });
        valueSeenAfterSync = value;
        done = true;
    });
    // Without this spin the worker's sync would never be served.
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 5));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(valueSeenAfterSync, 7);
}

TEST(BackgroundQueueTest, WorkRunsOffTheMainThreadAndHandsBack) {
    std::atomic<int> offMain{0};
    int handedBack = 0;
    for (int i = 0; i < 8; ++i) {
        BackgroundQueue::async([&] {
            if (!MainQueue::isMainThread()) ++offMain;
            MainQueue::sync([&] { ++handedBack; });  // main thread only touches handedBack
        });
    }
    // The eight background tasks each wait in sync until the main thread serves them during this
    // spin.
    EXPECT_TRUE(RunLoop::runUntil([&] { return handedBack == 8; }, 5));
    EXPECT_EQ(offMain, 8);
}
