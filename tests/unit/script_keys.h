// A scripted keyboard and a silent terminal for tests of code that reads
// keys and writes to the message line: KeyScript (key_script.h), where
// running out of keys is a test failure. get_char then returns CTRL-G (7)
// from then on, so a prompt still waiting for keys aborts instead of
// hanging.
//
//   ScriptedKeys keys({'a', 'b', '\r'});
//   keys.add("find-f ");
//   keys.add(ScriptedKeys::ctrl('G'));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "key_script.h"

class ScriptedKeys : public KeyScript {
 public:
  explicit ScriptedKeys(std::initializer_list<int> keys = {}) : KeyScript(keys, ran_out) {}

 private:
  static int ran_out() {
    ADD_FAILURE() << "the key script ran out";
    return 7;
  }
};
