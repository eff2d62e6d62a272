/*
 * Keeps an image's geometry in an INI file beside it, with Sides doubling as the sign that a
 * geometry is there.
 */
#include "storage/side_file.h"

#include "support/configstorefile.h"
#include "support/replace_file.h"

// The parts are joined without a separator: disk.zip and a.st give disk.zipa.st.vemrabpb.
EasyStr side_file_path(const EasyStr &image, const EasyStr &member) {
  return image + member + ".vemrabpb";
}

int side_file_read(const EasyStr &path, BPBINFO *g) {
  ConfigStoreFile csf(path.c_str());
  int sides = csf.GetInt("BPB", "Sides", 0);
  // g is untouched here, but a SIDE_FILE_BAD result leaves the rejected values in it.
  if (sides == 0) return SIDE_FILE_ABSENT;
  g->Sides = sides;
  g->SectorsPerTrack = csf.GetInt("BPB", "SectorsPerTrack", 9);
  g->BytesPerSector = csf.GetInt("BPB", "BytesPerSector", 512);
  g->Sectors = csf.GetInt("BPB", "Sectors", 1440);
  if (g->Sides < 0 || g->SectorsPerTrack <= 0 || g->BytesPerSector <= 0 || g->Sectors < 0)
    return SIDE_FILE_BAD;
  return SIDE_FILE_PRESENT;
}

bool side_file_write(const EasyStr &path, const BPBINFO &g) {
  ConfigStoreFile csf;  // nothing read: the new file holds the geometry alone
  csf.SetInt("BPB", "Sides", g.Sides);
  csf.SetInt("BPB", "SectorsPerTrack", g.SectorsPerTrack);
  csf.SetInt("BPB", "BytesPerSector", g.BytesPerSector);
  csf.SetInt("BPB", "Sectors", g.Sectors);
  TReplaceFile out;
  // If a step fails, the later ones are skipped and the destructor of out drops the temporary
  // file.
  return out.Open(path.c_str()) && csf.WriteTo(out.f) && out.Commit();
}
