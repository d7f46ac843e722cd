// The four sound buffers: loaded at show start, played by the frame cycle, released at exit.
#include "show/show.h"

namespace lumivane {

void Show::LoadSounds() {
  ReleaseBuffers();
  if (settings_.SoundShoot == 1) {
    shoot_buffer_ = sound_.Load(asset_folder_ + "shoot01.wav");
    shoot2_buffer_ = sound_.Load(asset_folder_ + "shoot02.wav");
  }
  if (settings_.SoundExplode == 1) {
    pop_buffer_ = sound_.Load(asset_folder_ + "pop1.wav");
    pop2_buffer_ = sound_.Load(asset_folder_ + "pop2.wav");
  }
  // Buffers that were not loaded get the volume too; the engine ignores buffer 0.
  for (const BufferId buffer :
       {shoot_buffer_, shoot2_buffer_, pop_buffer_, pop2_buffer_}) {
    sound_.SetVolume(buffer, settings_.Volume);
  }
}

void Show::ReleaseBuffers() {
  for (const BufferId buffer :
       {shoot_buffer_, shoot2_buffer_, pop_buffer_, pop2_buffer_}) {
    sound_.Release(buffer);
  }
}

BufferId Show::LaunchBuffer(int rocket) const {
  return tables::kRockets[rocket].sound == tables::LaunchSound::kShoot ? shoot_buffer_
                                                                       : shoot2_buffer_;
}

void Show::Play(BufferId buffer) { sound_.Play(buffer, -1, -1); }

}  // namespace lumivane
