#include "modem/channel.h"
#include "modem/demodulator.h"
#include "modem/modulator.h"
#include "modem/varicode.h"
#include <cstdio>
#include <cstdlib>
#include <string>
using namespace mdsp;
int main(int argc, char **argv) {
  Mode m = argc > 1 ? modeFromName(argv[1]) : Mode::Gmsk;
  float snr = argc > 2 ? atof(argv[2]) : 10;
  std::string text = "<><><><><>**";
  for (int i = 0; i < 12; ++i) text += "QQ9QQ**";
  Modulator mod(m, 1500);
  std::vector<float> tx(8000, 0.0f);
  for (int i = 0; i < 125; ++i) mod.pushBit(1, tx);
  for (int i = 0; i < 16; ++i) mod.pushBit(i & 1 ? 0 : 1, tx);
  mod.pushBit(0, tx); mod.pushBit(0, tx);
  for (auto b : Varicode::encodeText(text)) mod.pushBit(b, tx);
  for (int i = 0; i < 75; ++i) mod.pushBit(1, tx);
  tx.insert(tx.end(), 2400, 0.0f); auto cw = renderMorse("de QQ9QQ", 20, 1500); tx.insert(tx.end(), cw.begin(), cw.end());
  for (int i = 0; i < 8000 * 2; ++i) tx.push_back(0);
  for (auto &v : tx) v *= 0.7071f * 1.0f;
  ChannelParams cp; cp.snrDb = snr; cp.offsetHz = argc > 3 ? atof(argv[3]) : 40; cp.clockPpm = 150; cp.signalPower = 0.25f;
  Channel ch(cp);
  std::vector<float> rx;
  ch.process(tx.data(), tx.size(), rx);
  Demodulator dem(m, 1500);
  std::string got;
  dem.onChar = [&](char c) { got += c; };
  for (size_t i = 0; i < rx.size(); i += 256) {
    dem.process(rx.data() + i, std::min<size_t>(256, rx.size() - i));
    if (i % 4096 == 0) printf("t=%.1f snr=%.1f afc=%.1f lock=%.2f share=%.2f sq=%d\n", i / 8000.0, dem.snrDb(), dem.afcOffsetHz(), dem.afcLock(), dem.toneShare(), dem.squelchOpen());
  }
  printf("sent %zu chars, %.2f s\n%s\n%s\n%s\n", text.size(), tx.size() / 8000.0, text.c_str(), got.c_str(), got == text ? "OK" : "DIFF");
}
