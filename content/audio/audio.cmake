# Our sounds, music and speech, made at build time and packed into the
# base module; and the soundtrack module of other music.  Included by
# content/module/CMakeLists.txt, so that the module's build can depend on
# each file made here.
#
# Every recipe gives the same bytes on every run: the effect synthesizer's
# presets (mkrfx), our sequencer's scores (mksynth), sox with a fixed
# random seed (-R), oggenc with a fixed stream serial, and espeak-ng
# (mkvoice).  It sets for the module's manifest:
#   SOUND_CHUNKS   "chunk SO:n FILE" lines of the sound effects but FLAC
#   FLAC_CHUNKS    the same of the FLAC sound effects, packed last
#   MUSIC_CHUNKS   "chunk MU:n FILE" lines of the music and dialogue
#   AUDIO_FILES    every file named there, and voiceparts.zep
# and writes voiceparts.zep, the timing of the spoken lines, where the
# module's configuration loads it (the folder qelmod runs in).
find_program(SOX sox REQUIRED)
find_program(OGGENC oggenc REQUIRED)
find_program(FLAC_ENCODER flac REQUIRED)
find_program(ESPEAK espeak-ng REQUIRED)

set(audio_src ${CMAKE_SOURCE_DIR}/content/audio)
set(audio ${CMAKE_CURRENT_BINARY_DIR}/audio)
file(MAKE_DIRECTORY ${audio}/sounds ${audio}/music ${audio}/speech ${audio}/soundtrack)
set(SOUND_CHUNKS)
set(FLAC_CHUNKS)
set(MUSIC_CHUNKS)
set(AUDIO_FILES)

# Ogg Vorbis from WAVE: quality 3 for effects and speech, 2 for music.
function(audio_ogg wav ogg quality)
    add_custom_command(OUTPUT ${ogg}
        COMMAND ${OGGENC} -Q -q ${quality} --serial 1 -o ${ogg} ${wav}
        DEPENDS ${wav})
endfunction()

# A WAVE made by mksynth from a score; extra arguments are its options.
function(audio_score score wav)
    add_custom_command(OUTPUT ${wav}
        COMMAND mksynth ${audio_src}/scores/${score}.score ${wav} ${ARGN}
        DEPENDS mksynth ${audio_src}/scores/${score}.score)
endfunction()

# A WAVE made by sox from nothing: audio_sox(FILE FORMAT options... EFFECTS
# effects...).
function(audio_sox wav)
    cmake_parse_arguments(A "" "" "FORMAT;EFFECTS" ${ARGN})
    add_custom_command(OUTPUT ${wav}
        COMMAND ${SOX} -R -n ${A_FORMAT} ${wav} ${A_EFFECTS})
endfunction()

# A chunk line of the manifest: the list's text and the file.
macro(audio_chunk list id file)
    string(APPEND ${list} "chunk ${id} ${file}\n")
    list(APPEND AUDIO_FILES ${file})
endmacro()

#----------------------------------------------------------------------------
# Sound effects

# The synthesized ones: one file for each preset.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${audio_src}/effects.txt)
file(STRINGS ${audio_src}/effects.txt presets REGEX "^[0-9]+ ")
set(rfx_files)
foreach(preset ${presets})
    string(REGEX MATCH "^[0-9]+" id "${preset}")
    list(APPEND rfx_files ${audio}/sounds/${id}.rfx)
    audio_chunk(SOUND_CHUNKS SO:${id} ${audio}/sounds/${id}.rfx)
endforeach()
add_custom_command(OUTPUT ${rfx_files}
    COMMAND mkrfx ${audio_src}/effects.txt ${audio}/sounds
    DEPENDS mkrfx ${audio_src}/effects.txt
    COMMENT "Sound effects of the synthesizer")

# The sampled ones, one of each kind the loader takes.
audio_score(title-sting ${audio}/sounds/0.wav)  # Ogg 44100 stereo
audio_ogg(${audio}/sounds/0.wav ${audio}/sounds/0.ogg 3)
audio_sox(${audio}/sounds/5.wav FORMAT -r 22050 -c 1 -b 16  # WAVE 22050 mono
          EFFECTS synth 0.15 square 220 vol 0.4)
audio_sox(${audio}/sounds/15.wav FORMAT -r 44100 -c 2 -b 16  # WAVE 44100 stereo
          EFFECTS synth 0.08 sine 880 fade 0 0.08 0.04 vol 0.5)
audio_score(king-heals ${audio}/sounds/17.wav)  # FLAC
audio_score(elevation ${audio}/sounds/19.wav)   # FLAC
audio_sox(${audio}/sounds/20.wav FORMAT -r 44100 -c 2 -b 16
          EFFECTS synth 2.5 brownnoise fade 0.3 2.5 0.8 vol 0.6)
audio_ogg(${audio}/sounds/20.wav ${audio}/sounds/20.ogg 3)
audio_sox(${audio}/sounds/23.wav FORMAT -r 22050 -c 1 -b 16
          EFFECTS synth 3 brownnoise lowpass 200 fade 0.2 3 1 vol 0.9)
audio_ogg(${audio}/sounds/23.wav ${audio}/sounds/23.ogg 3)  # Ogg 22050 mono
audio_score(tree ${audio}/sounds/28.wav)
audio_ogg(${audio}/sounds/28.wav ${audio}/sounds/28.ogg 3)
audio_sox(${audio}/sounds/31.wav FORMAT -r 44100 -c 2 -b 16
          EFFECTS synth 0.12 sine 660 sine 990 fade 0 0.12 0.06 vol 0.5)
foreach(id 17 19)
    add_custom_command(OUTPUT ${audio}/sounds/${id}.flac
        COMMAND ${FLAC_ENCODER} -s -f --no-padding -o ${audio}/sounds/${id}.flac ${audio}/sounds/${id}.wav
        DEPENDS ${audio}/sounds/${id}.wav)
    audio_chunk(FLAC_CHUNKS SO:${id} ${audio}/sounds/${id}.flac)
endforeach()
foreach(sound 0.ogg 5.wav 15.wav 20.ogg 23.ogg 28.ogg 31.wav)
    string(REGEX MATCH "^[0-9]+" id ${sound})
    audio_chunk(SOUND_CHUNKS SO:${id} ${audio}/sounds/${sound})
endforeach()

#----------------------------------------------------------------------------
# Music: tracks 1 to 9 are chunks MU:0 to MU:8

foreach(track RANGE 1 9)
    audio_score(track${track} ${audio}/music/track${track}.wav)
    audio_ogg(${audio}/music/track${track}.wav ${audio}/music/track${track}.ogg 2)
    math(EXPR chunk "${track} - 1")
    audio_chunk(MUSIC_CHUNKS MU:${chunk} ${audio}/music/track${track}.ogg)
endforeach()

#----------------------------------------------------------------------------
# Speech: dialogue streams 10 (the king), 11 (the seer), 12 (character
# creation) and 31 (the spell names, by a woman and by a man), from the
# dialogue texts.

set(texts ${CMAKE_SOURCE_DIR}/content/vn/text)
file(GLOB text_files CONFIGURE_DEPENDS ${texts}/*.txt ${texts}/*.voice)
set(VOICEPARTS_ZEP ${CMAKE_CURRENT_BINARY_DIR}/voiceparts.zep)
set(streams 10 11 12 31)
set(stream_wavs)
foreach(stream ${streams})
    list(APPEND stream_wavs ${audio}/speech/${stream}.wav)
endforeach()
add_custom_command(OUTPUT ${stream_wavs} ${VOICEPARTS_ZEP}
    COMMAND mkvoice --espeak ${ESPEAK} --texts ${texts} --out ${audio}/speech --zep ${VOICEPARTS_ZEP}
            10=en+m3:king.voice 11=en+f4:seer.txt 12=en+f2:creation.voice 31=en+f3,en:spells.txt
    DEPENDS mkvoice ${text_files}
    COMMENT "Speaking the dialogue")
foreach(stream ${streams})
    audio_ogg(${audio}/speech/${stream}.wav ${audio}/speech/${stream}.ogg 3)
    math(EXPR chunk "${stream} - 1")
    audio_chunk(MUSIC_CHUNKS MU:${chunk} ${audio}/speech/${stream}.ogg)
endforeach()

list(APPEND AUDIO_FILES ${VOICEPARTS_ZEP})

#----------------------------------------------------------------------------
# The soundtrack module: the same scores played otherwise

set(variants
    "--wave lead=square --tempo 90"
    "--wave horn=square --transpose -2"
    "--wave fiddle=saw --tempo 110"
    "--wave glass=triangle --transpose 3"
    "--wave trumpet=square --tempo 95"
    "--wave low=triangle --transpose -3"
    "--wave lead=triangle --tempo 108"
    "--wave lead=square --transpose 2"
    "--wave bell=sine --tempo 85")
set(soundtrack_chunks)
set(soundtrack_files)
foreach(track RANGE 1 9)
    math(EXPR chunk "${track} - 1")
    list(GET variants ${chunk} options)
    separate_arguments(options)
    set(wav ${audio}/soundtrack/track${track}.wav)
    audio_score(track${track} ${wav} ${options})
    audio_ogg(${wav} ${audio}/soundtrack/track${track}.ogg 2)
    list(APPEND soundtrack_files ${audio}/soundtrack/track${track}.ogg)
    string(APPEND soundtrack_chunks "chunk MU:${chunk} ${audio}/soundtrack/track${track}.ogg\n")
endforeach()
file(WRITE ${audio}/soundtrack.lst.in
    "# Synth-Soundtrack: other music for Varnel-IV.\n"
    "description Alternative synthesized music\n"
    "soundtrack Varnel-IV/1.0\n"
    "version 1.0\n"
    "${soundtrack_chunks}")
configure_file(${audio}/soundtrack.lst.in ${audio}/soundtrack.lst COPYONLY)
set(soundtrack ${QEL_CONTENT_DIR}/Synth-Soundtrack.mod)
add_custom_command(OUTPUT ${soundtrack}
    COMMAND qelmod ${audio_src}/soundtrack.zep ${audio}/soundtrack.lst ${soundtrack}
    DEPENDS qelmod ${audio_src}/soundtrack.zep ${audio}/soundtrack.lst ${soundtrack_files}
    COMMENT "Building the soundtrack module Synth-Soundtrack.mod")
add_custom_target(soundtrack_module ALL DEPENDS ${soundtrack})
