// The on-screen display, drawn over the picture at the end of every drawn frame: the logo
// with its plasma, the speed bar, the CPU speed indicator, the state icons, the drive lights
// or the drive-track text, the can't-write warning, the hard-drive light and a scrolling
// message along the bottom. Most elements show for a set number of seconds after the
// display's start time; all times are host milliseconds (`timer`, read once a frame).
// The machine information shown at the TOS start after a reset is drawn by the display
// back-end into the window (video/host/osd_reset_box.cpp) from the lines made here.
#ifndef VEMRA_VIDEO_OSD_H
#define VEMRA_VIDEO_OSD_H

#include <cstdint>

#include "support/easystr.h"
#include "support/easystringlist.h"

// Settings ([Options]): seconds an element shows after the start time (0 off, 255 always).
extern int osd_show_plasma;   // "OSDPlasma", the logo
extern int osd_show_speed;    // "OSDSpeed", the speed bar
extern int osd_show_icons;    // "OSDIcons", the state icons (nonzero: fast forward, recording too)
extern int osd_show_cpu;      // "OSDCPU", the CPU speed indicator
extern uint8_t osd_show_disk_light;  // "OSDDiskLight", floppy and hard-drive lights
extern uint8_t osd_show_scrollers;   // "OSDScroller", scrolling messages
extern uint8_t osd_disable;          // "OSDDisable", nothing at all is drawn
extern uint8_t osd_old_pos;          // "OSDOldPos", the older positions, farther from the edges
const int OSD_ALWAYS = 255;

extern uint32_t osd_start_time;            // 0: long ago
extern uint8_t osd_shown_scroller;         // this start time's scroller decision is taken
extern EasyStr osd_scroller;               // text of the current scroller, upper case
extern uint32_t osd_scroller_start_time;   // 100 ms after the scroller was started
extern uint32_t osd_scroller_finish_time;  // a picked or started scroller stops then; 0 none
// The texts a random scroller is picked from ("vemra.new"), unsorted.
extern EasyStringList osd_scroller_array;
extern uint8_t osd_no_draw;  // the stop mark is being drawn: the frame end draws no display
// The logo's plasma heights (26 rows of 160) and colours, made on first use.
extern uint8_t *osd_plasma;
extern uint32_t *osd_plasma_pal;
extern const uint8_t *osd_font;  // the built-in glyph block; no characters while null

// The glyph block: 120 glyphs of 32 rows of 8 bytes.
const int OSD_GLYPH_BYTES = 256, OSD_GLYPH_ROW_BYTES = 8;
enum {
  OSD_GLYPH_LIGHT_SMALL = 32,
  OSD_GLYPH_PLAY = 33,
  OSD_GLYPH_FAST_FORWARD = 34,
  OSD_GLYPH_STOP = 35,
  OSD_GLYPH_RECORD = 36,
  OSD_GLYPH_LIGHT_LARGE = 37,
  OSD_GLYPH_CANT_WRITE = 38,
  OSD_GLYPH_CANT_WRITE_FLASH = 39,
  OSD_GLYPH_CPU_OLD = 40,
  OSD_GLYPH_CPU = 41,
};
// The glyph of a character, -1 for a gap (only characters 33-92 have one).
int osd_char_glyph(char c);

// A request to scroll a message.
class TOsdControl {
public:
  uint32_t Colour = 0;  // host pixel value
  uint8_t State = 0;    // 0 idle, 1 requested, 2 scrolling
  EasyStr Text;
  void StartScroller(EasyStr text);
};
extern TOsdControl OsdControl;

void osd_init_run(bool run_start);  // restarts the timing; true: a random scroller may come
void osd_init_draw_static();        // restarts the timing for a redraw while stopped
void osd_hide();                    // every timed element disappears, the scroller ends
// Without in_run: whether any element is enabled; with it: whether a timed element other
// than one set to always is still showing.
bool osd_is_on(bool in_run);
void osd_start_scroller(const char *text);
void osd_pick_scroller();
EasyStr get_osd_scroller_text(int index);
void osd_draw();
void osd_draw_plasma(int x, int y, int level);
void osd_free_logo();
void osd_draw_full_stop();  // the stop mark at the end of a run

// The machine information box: its lines, and each line shortened until measure says it is
// narrower than limit (the first line measured with the flag's room added).
void osd_get_reset_info(EasyStringList *lines);
void osd_fit_reset_lines(EasyStringList *lines, int limit, int (*measure)(const char *text));

#endif
