# The game library the save tests, benchmark and tools link. Normally the whole game
# (thornquill_game). With -DTHORNQUILL_SAVE_SUBSET=ON they link only the save code and the
# assets it copies, so the save can be worked on while other parts of the game do not build.
option(THORNQUILL_SAVE_SUBSET "Link the save tests and benchmark against the save code only" OFF)
if(THORNQUILL_SAVE_SUBSET)
  if(NOT TARGET thornquill_save_subset)
    set(save_subset_sources)
    foreach(f
        thornquill/Data/SaveData.cpp thornquill/Data/UpgradeSaveData.cpp thornquill/Data/CustomizationSaveData.cpp
        thornquill/Data/MoneySaveData.cpp thornquill/Data/HomeSaveData.cpp thornquill/Data/AchievementSaveData.cpp
        thornquill/Data/SaveDataFormat.cpp thornquill/Data/SaveJson.cpp thornquill/Data/GameAssets.cpp
        thornquill/Data/Levels/LevelData.cpp thornquill/Data/LevelSaveData.cpp thornquill/Data/Home/HomeData.cpp
        thornquill/Data/Achievement/AchievementData.cpp thornquill/Skills/SkillData.cpp thornquill/Data/SkillSaveData.cpp
        thornquill/Data/UpgradeData.cpp thornquill/Data/CustomizationData.cpp
        thornquill/Utils/ContentReader.cpp app/SaveCommand.cpp)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${f})
        list(APPEND save_subset_sources ${CMAKE_SOURCE_DIR}/${f})
      endif()
    endforeach()
    thornquill_module(thornquill_save_subset SOURCES ${save_subset_sources}
      DEPS engine_core nrbf glm::glm nlohmann_json::nlohmann_json)
  endif()
  set(THORNQUILL_SAVE_GAME_LIB thornquill_save_subset)
else()
  set(THORNQUILL_SAVE_GAME_LIB thornquill_game)
endif()
