/*
 * Checks the agenda, the table of jobs due at a given scan line, by stepping the line count by
 * hand. The jobs log their parameter in a shared vector, so its contents show both which jobs ran
 * and in what order; job2 adds 100 to mark its own entries. scanline() calls agenda_process() only
 * when the count equals agenda_next_time, so that value has to stay right through adds, deletes
 * and wraps.
 */
#include <climits>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

std::vector<int> ran;
void job(int p) { ran.push_back(p); }
void job2(int p) { ran.push_back(100 + p); }
int readds = 0;
void self_adding(int p) {
  ran.push_back(p);
  // Started with 0, it adds itself twice and stops on the third run, logging 0, 1, 2.
  if (++readds < 3) agenda_add(self_adding, 0, p + 1);
}

// One scan-line event's share of the agenda.
void scanline() {
  int c = hbl_count.load();
  // time_add wraps, where a plain c + 1 would overflow at INT_MAX.
  hbl_count = time_add(c, 1);
  if (c == agenda_next_time && agenda_length) agenda_process();
}

class AgendaTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    ran.clear();
    readds = 0;
  }
};

TEST_F(AgendaTest, JobsForOneLineRunInTheOrderAdded) {
  agenda_add(job, 2, 1);
  agenda_add(job2, 5, 0);
  agenda_add(job, 2, 2);
  agenda_add(job, 2, 3);
  scanline();
  scanline();
  EXPECT_TRUE(ran.empty());
  scanline();  // the line that takes the count from 2 to 3
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  for (int i = 0; i < 3; i++) scanline();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 100}));
  EXPECT_EQ(agenda_length, 0);
}

TEST_F(AgendaTest, JobsRunOnTimeWhileTheLineCountWraps) {
  // A job added with n runs in the (n + 1)th scan-line event, also when the count passes
  // 2^31 on the way.
  hbl_count = INT_MAX - 2;
  agenda_add(job, 5, 5);
  // Due at INT_MAX - 1, while the delays 3, 5 and 7 land on negative counts; a plain comparison of
  // due times would put those first.
  agenda_add(job, 1, 1);
  agenda_add(job2, 7, 7);
  agenda_add(job, 3, 3);
  std::vector<int> line_of;
  for (int line = 1; line <= 9; line++) {
    size_t before = ran.size();
    scanline();
    for (size_t k = before; k < ran.size(); k++) line_of.push_back(line);
  }
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 5, 107}));
  EXPECT_EQ(line_of, (std::vector<int>{2, 4, 6, 8}));
  // After nine lines the count is negative as an int; taken as unsigned it is 2147483654, which
  // leaves 44.
  EXPECT_EQ(hbl_count_phase(3130), int((uint32_t(INT_MAX) + 7) % 3130));  // never negative
}

TEST_F(AgendaTest, JobAddingItselfWithNoDelayRunsAgainInTheSameLine) {
  agenda_add(self_adding, 0, 0);
  scanline();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(AgendaTest, DeletingTheOnlyJobLeavesNothingDue) {
  hbl_count = 50;
  agenda_add(job, 3, 0);
  agenda_add(job, 5, 0);
  agenda_add(job2, 4, 0);
  agenda_delete(job);
  EXPECT_EQ(agenda_length, 1);
  agenda_delete(job2);
  // Deleting job removed both its entries. With the table empty the next time is one behind the
  // count, so the equality test in scanline() does not match.
  EXPECT_EQ(agenda_next_time, 49);
  for (int i = 0; i < 10; i++) scanline();
  EXPECT_TRUE(ran.empty());
}

TEST_F(AgendaTest, FullTableDropsTheNewJobWithAMessage) {
  for (int i = 0; i < MAX_AGENDA_LENGTH; i++) agenda_add(job, i, i);
  testing::internal::CaptureStdout();
  // Delay 0 gives the new job no precedence: a full table keeps its entries.
  agenda_add(job2, 0, 99);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "AARRRGGGHH!: Agenda full, can't add!\n");
  EXPECT_EQ(agenda_length, MAX_AGENDA_LENGTH);
  EXPECT_EQ(agenda_get_queue_pos(job2), -1);
}

TEST_F(AgendaTest, QueuePositionIsTheSoonerEntry) {
  agenda_add(job, 9, 0);
  agenda_add(job2, 5, 0);
  agenda_add(job, 2, 7);
  // Finds the entry with delay 2 and parameter 7, though it was added last; the replacement below
  // changes that entry in place.
  int pos = agenda_get_queue_pos(job);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(agenda[pos].param, 7);
  EXPECT_TRUE(agenda_replace_param(job, 8));
  EXPECT_EQ(agenda[pos].param, 8);
}

TEST_F(AgendaTest, MillisecondsToScanLines) {
  SwitchSTType(STF);
  // The length of the line in progress counts: 100 ms are fewer 512-cycle lines than 224-cycle ones.
  Shifter.current_line.cycles = 512;
  // 100 ms is about 802,000 cycles: divided by 512 that gives 1566, and by 224 it gives 3580,
  // fractions dropped.
  EXPECT_EQ(MILLISECONDS_TO_HBLS(100), 1566u);
  Shifter.current_line.cycles = 224;
  EXPECT_EQ(MILLISECONDS_TO_HBLS(100), 3580u);
}

TEST_F(AgendaTest, RoutineTableKeepsItsSnapshotOrder) {
  EXPECT_EQ(agenda_list_index(agenda_list[0]), 0);
  EXPECT_EQ(agenda_list_index(agenda_list[20]), 20);
  // Entry 21 holds the value 1 instead of a routine, so the positions before it are pinned; an
  // unlisted routine gives -1.
  EXPECT_EQ(agenda_list[21], (LPAGENDAPROC)1);
  EXPECT_EQ(agenda_list_index(job), -1);
}

}  // namespace
