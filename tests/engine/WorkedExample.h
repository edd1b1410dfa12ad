// The timeline script of the worked example: photo A for 5 s, a 2 s fade through black (recipe 38), photo B
// for 4 s, loop off, one music file of 3:20, in a 640 x 480 show. Checked at every level that writes it.
#pragma once

#include <string>

inline const std::string WorkedExampleSlides =
    "<Slide0></Slide0>"
    R"(<Slide1><Action start="0" duration="5" ease="0" restore="0"><Layer type="num" value="1"/>)"
    R"(<Start x="0" y="0" /><Finish x="0" y="0" /></Action>)"
    R"(<Action start="5000" duration="1000" ease="0" restore="0"><Layer type="num" value="1"/>)"
    R"(<Start rcolor="0" gcolor="0" bcolor="0" /><Finish rcolor="-255" gcolor="-255" bcolor="-255" />)"
    R"(</Action></Slide1>)"
    R"(<Slide2><Action start="6000" duration="1000" ease="0" restore="0"><Layer type="num" value="2"/>)"
    R"(<Start rcolor="-255" gcolor="-255" bcolor="-255" alpha="0" />)"
    R"(<Finish rcolor="0" gcolor="0" bcolor="0" alpha="100" /></Action></Slide2>)";

inline const std::string WorkedExampleScript = WorkedExampleSlides + "<EndAction><Stop /></EndAction>" +
                                               R"(<Sound0><Action start="0" duration="200000"/></Sound0>)";
