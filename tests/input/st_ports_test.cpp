// An ST program of our own sends bytes through the MIDI, printer and serial ports and
// reads the loopbacks, each byte with its ACIA or MFP interrupt pending.
#include "../sound/st_machine.h"
#include "../storage/disk_fixtures.h"
#include "input/stports.h"

namespace {

class StPortsTest : public StSoundTest {
protected:
  ScratchFolder dir;
  void TearDown() override {
    for (TSTPort &p : STPort) p.Close();
    StSoundTest::TearDown();
  }
  static void open_port(int p, int type) {
    EasyStr error, title;
    STPort[p].Type = type;
    ASSERT_TRUE(STPort[p].Create(error, title, false));
  }
  Bytes run_program() {
    Load("ports", "input");
    headless_run_frames(20);
    Bytes r;
    for (uint32_t a = 0x700; a < 0x70F; a++) r.push_back(ram_peek(a));
    EXPECT_EQ(ram_peek(0x7FF), 0xFF) << "the program did not finish";
    return r;
  }
};

TEST_F(StPortsTest, BytesGoOutThroughEachPortAndComeBackWithTheirInterrupts) {
  open_port(MIDI_PORT, PORTTYPE_LOOP);
  open_port(SERIAL_PORT, PORTTYPE_LOOP);
  STPort[PARALLEL_PORT].File = (dir / "printer.dmp").c_str();
  open_port(PARALLEL_PORT, PORTTYPE_FILE);
  Bytes r = run_program();
  const Bytes midi = {0x40, 0x90, 0x40, 0x3C, 0x40, 0x40};      // channel 6 pending, byte
  const Bytes serial = {0x14, 0x55, 0x14, 0xAA, 0x14, 0x0D};    // channels 12 and 10, byte
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 6), midi);
  EXPECT_EQ(Bytes(r.begin() + 9, r.end()), serial);
  EXPECT_EQ(read_file(dir / "printer.dmp"), (Bytes{'P', 'R', 'N'}));

  // The printer port looped back: the program reads its bytes with port B as an input.
  SetUp();
  open_port(MIDI_PORT, PORTTYPE_LOOP);
  open_port(SERIAL_PORT, PORTTYPE_LOOP);
  open_port(PARALLEL_PORT, PORTTYPE_LOOP);
  r = run_program();
  EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 9), (Bytes{'P', 'R', 'N'}));
}

}  // namespace
