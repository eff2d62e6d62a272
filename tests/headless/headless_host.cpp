// The headless driver's host back-ends: the display back-end keeps the picture in an image in
// memory (4 bytes a pixel, 0xRRGGBB, of the size a display that can show the borders gets, or
// an extended monitor's when that is larger), so
// frames are drawn as in the program and can be saved as screenshots; there is no screen to
// show it on, no keyboard map or pointer to read, no joystick and no console speaker.
#include <cstdlib>

#include "machine/emudetect.h"
#include "machine/shell_services.h"
#include "video/display.h"
#include "video/draw.h"
#include "video/palette.h"

namespace {

uint8_t *image = nullptr;

}  // namespace

int VemraDisplay::Init() {
  Release();
  return InitNextMethod();
}

bool VemraDisplay::InitMethod(int m) { return m == DISP_METHOD_X && InitX(); }

bool VemraDisplay::InitX() {
  Release();
  const int w = extended_monitor && em_width > 768 ? em_width : 768;
  const int h = extended_monitor && em_height > 540 ? em_height : 540;
  image = static_cast<uint8_t *>(calloc(size_t(w) * size_t(h), 4));
  if (image == nullptr) return false;
  BytesPerPixel = 4;
  CheckDisplayMode(0xFF0000, 0xFF00, 0xFF);
  ImageReady(w, h);
  return true;
}

bool VemraDisplay::InitXSHM() { return false; }
bool VemraDisplay::ImageCreated(int) { return false; }

uint8_t *VemraDisplay::ImageData() const { return image; }
int VemraDisplay::ImageLineLength() const { return image ? SurfaceWidth * 4 : 0; }

int VemraDisplay::Lock() {
  if (image == nullptr) return 1;
  draw_mem = image;
  draw_line_length = ImageLineLength();
  draw_image_end = image + size_t(draw_line_length) * size_t(SurfaceHeight);
  return 0;
}

bool VemraDisplay::Blit() { return false; }
void VemraDisplay::WaitForAsyncBlitToFinish() {}
void VemraDisplay::Surround() {}
void VemraDisplay::ChangeToFullScreen() {}
void VemraDisplay::ChangeToWindowedMode(bool) {}
void VemraDisplay::DrawFullScreenLetterbox() {}
bool VemraDisplay::CanGoToFullScreen() { return false; }
bool VemraDisplay::BorderPossible() { return true; }

void VemraDisplay::Release() {
  draw_end();
  free(image);
  image = nullptr;
  palette_remove();
  Method = DISP_METHOD_NONE;
}

void palette_store_colours(int, int) {}

bool HostKeyMapFromDisplay() { return false; }
unsigned host_pointer_buttons() { return 0; }
bool paste_request_selection() { return false; }
void JoyGetPoses() {}

void internal_speaker_start() {}
void internal_speaker_sound_by_period(int) {}
