// The four sound buffers: loaded at show start, played by the frame cycle, released at exit.
#include "show/form1.h"

namespace lumivane {

void Form1::OpenDirectSoundSession() {
  ReleaseBuffers();
  if (settings_.SoundShoot == 1) {
    SoundShootBuffer_ = sound_.Load(asset_folder_ + "shoot01.wav");
    SoundShoot2Buffer_ = sound_.Load(asset_folder_ + "shoot02.wav");
  }
  if (settings_.SoundExplode == 1) {
    SoundPopBuffer_ = sound_.Load(asset_folder_ + "pop1.wav");
    SoundPop2Buffer_ = sound_.Load(asset_folder_ + "pop2.wav");
  }
  // Buffers that were not loaded get the volume too; the engine ignores buffer 0.
  for (const BufferId buffer :
       {SoundShootBuffer_, SoundShoot2Buffer_, SoundPopBuffer_, SoundPop2Buffer_}) {
    sound_.SetVolume(buffer, settings_.Volume);
  }
}

void Form1::ReleaseBuffers() {
  for (const BufferId buffer :
       {SoundShootBuffer_, SoundShoot2Buffer_, SoundPopBuffer_, SoundPop2Buffer_}) {
    sound_.Release(buffer);
  }
}

BufferId Form1::LaunchBuffer(int rocket) const {
  return tables::kRockets[rocket].sound == tables::LaunchSound::kShoot ? SoundShootBuffer_
                                                                       : SoundShoot2Buffer_;
}

void Form1::Play(BufferId buffer) { sound_.Play(buffer, -1, -1); }

}  // namespace lumivane
