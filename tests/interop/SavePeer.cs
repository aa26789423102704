// The save file's peer: the same seven records as the game, serialized by the real .NET
// BinaryFormatter. Compiled by the interop tests into an assembly named "Thornquill".
//
//   Thornquill.exe write OUT.dat < values.txt   writes a save holding the values
//   Thornquill.exe dump IN.dat                  prints the values of a save (same text form)
//   Thornquill.exe bench values.txt ITERATIONS  times serialize/deserialize in memory
//
// The text form has one field per line: a key, then its values separated by spaces. Bools
// are 0/1; a string is "-" for null or "x" followed by the hex of its UTF-8 bytes; an array
// is its length followed by its entries.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace Thornquill.Data {
  public interface ISavable {
    void Save();
    void Load();
    void LoadDefault();
  }

  // The peer only carries data: the three operations have no assets to copy from or into.
  [Serializable]
  public class UpgradeSaveData : ISavable {
    public int[] currentUpgradeLevel;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}
  }

  [Serializable]
  public class CustomizationSaveData : ISavable {
    public bool firstLaunch;
    public bool showTutorial;
    public int cameraIndex;
    public SaveAnimal[] animals;
    public Thornquill.Menu.Customization.CustomizationData.Phenotype phenotype;
    public int skinCurrentIndex;
    public int animalCurrentIndex;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}

    [Serializable]
    public struct SaveAnimal {
      public bool playerBoughtAnimal;
      public bool babyBoughtAnimal;
      public bool[] playerBoughtSkin;
      public bool[] babyBoughtSkin;
      public SaveAnimal(bool playerBoughtAnimal, bool babyBoughtAnimal, bool[] playerBoughtSkin, bool[] babyBoughtSkin) {
        this.playerBoughtAnimal = playerBoughtAnimal;
        this.babyBoughtAnimal = babyBoughtAnimal;
        this.playerBoughtSkin = (bool[])playerBoughtSkin.Clone();
        this.babyBoughtSkin = (bool[])babyBoughtSkin.Clone();
      }
    }
  }

  [Serializable]
  public class MoneySaveData : ISavable {
    public int gold;
    public int food;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}
  }

  [Serializable]
  public class HomeSaveData : ISavable {
    public bool homeTutorialFinished;
    public bool[] boughtImprovements;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}
  }

  [Serializable]
  public class AchievementSaveData : ISavable {
    public bool achievementTutorFinished;
    public AchieveSave[] achieveSavings;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}

    [Serializable]
    public class AchieveSave {
      public bool acquired;
      public int value;
      public bool completed;
      public AchieveSave(bool acquired, int value, bool completed) {
        this.acquired = acquired;
        this.value = value;
        this.completed = completed;
      }
    }
  }
}

namespace Thornquill.Data.Levels {
  [Serializable]
  public class LevelSaveData : Thornquill.Data.ISavable {
    public int[] startedLevels;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}
  }
}

namespace Thornquill.Menu.Customization {
  public class CustomizationData {
    [Serializable]
    public class Phenotype {
      public int neckThick, neckSmall, bellyThin, bellyFat, tailThin, tailFat, cheekHairLong, cheekHairShort,
          earsRound, earsPointy, noseBig, noseSmall, bigEyes, cheekSmall, head1, head2, armsThick, armsThin,
          handsBig, legsThick, legsThin;

      public int[] Values() {
        return new int[] { neckThick, neckSmall, bellyThin, bellyFat, tailThin, tailFat, cheekHairLong,
                           cheekHairShort, earsRound, earsPointy, noseBig, noseSmall, bigEyes, cheekSmall,
                           head1, head2, armsThick, armsThin, handsBig, legsThick, legsThin };
      }
      public void SetValues(int[] v) {
        neckThick = v[0]; neckSmall = v[1]; bellyThin = v[2]; bellyFat = v[3]; tailThin = v[4]; tailFat = v[5];
        cheekHairLong = v[6]; cheekHairShort = v[7]; earsRound = v[8]; earsPointy = v[9]; noseBig = v[10];
        noseSmall = v[11]; bigEyes = v[12]; cheekSmall = v[13]; head1 = v[14]; head2 = v[15]; armsThick = v[16];
        armsThin = v[17]; handsBig = v[18]; legsThick = v[19]; legsThin = v[20];
      }
    }
  }
}

namespace Thornquill.Skills {
  public class SkillData {
    public enum CharType { Player, Consort, Baby }
    public enum Gender { Male, Female }

    [Serializable]
    public class CharacterSkills {
      public event Action<int> LevelChanged;
      public event Action XpChanged;
      public event Action SkillPointsChanged;
      public string name;
      public int skillPointsAvailable;
      public int skillLifePoints;
      public int skillEnergyPoints;
      public int skillAttackPoints;
      public int level;
      public int currentXp;
      public CharType charType;
      public Gender gender;
      public int avatarNum;
      public int breedNum;

      // Keeps the compiler from warning that the events are never used.
      public void Touch() {
        if (LevelChanged != null) LevelChanged(level);
        if (XpChanged != null) XpChanged();
        if (SkillPointsChanged != null) SkillPointsChanged();
      }
    }
  }

  [Serializable]
  public class SkillSaveData : Thornquill.Data.ISavable {
    public List<SkillData.CharacterSkills> characters;
    public void Save() {}
    public void Load() {}
    public void LoadDefault() {}
  }
}

namespace Thornquill.Peer {
  using Thornquill.Data;
  using Thornquill.Data.Levels;
  using Thornquill.Skills;
  using Thornquill.Menu.Customization;

  // Lets a save name any library for the game's classes.
  sealed class AnyLibraryBinder : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
      if (typeName.StartsWith("System.Collections.Generic.List`1[[")) {
        if (typeName.Contains("Thornquill.Skills.SkillData+CharacterSkills,")) return typeof(List<SkillData.CharacterSkills>);
        if (typeName.Contains("Thornquill.Data.ISavable,")) return typeof(List<ISavable>);
      }
      if (typeName.StartsWith("Thornquill.")) {
        Type t = typeof(ISavable).Assembly.GetType(typeName);
        if (t == null) throw new SerializationException("unknown class " + typeName);
        return t;
      }
      return null;
    }
  }

  sealed class Tokens {
    readonly List<string[]> lines = new List<string[]>();
    int line;
    int col;
    public Tokens(TextReader r) {
      string s;
      while ((s = r.ReadLine()) != null) {
        s = s.Trim();
        if (s.Length > 0) lines.Add(s.Split(new char[] { ' ' }, StringSplitOptions.RemoveEmptyEntries));
      }
    }
    public void Key(string key) {
      if (line >= lines.Count || lines[line][0] != key)
        throw new FormatException("line " + (line + 1) + ": expected " + key);
      col = 1;
    }
    public string Next() {
      string[] l = lines[line];
      if (col >= l.Length) throw new FormatException("line " + (line + 1) + ": too few values");
      string v = l[col++];
      if (col == l.Length) { line++; col = 0; }
      return v;
    }
    public void EndLine() {
      if (col != 0) throw new FormatException("line " + (line + 1) + ": too many values");
    }
    public int Int() { return int.Parse(Next()); }
    public bool Bool() { return Next() == "1"; }
    public int[] Ints() { int n = Int(); var a = new int[n]; for (int i = 0; i < n; i++) a[i] = Int(); return a; }
    public bool[] Bools() { int n = Int(); var a = new bool[n]; for (int i = 0; i < n; i++) a[i] = Bool(); return a; }
    public string Str() {
      string t = Next();
      if (t == "-") return null;
      var bytes = new byte[(t.Length - 1) / 2];
      for (int i = 0; i < bytes.Length; i++) bytes[i] = Convert.ToByte(t.Substring(1 + 2 * i, 2), 16);
      return Encoding.UTF8.GetString(bytes);
    }
    // A key whose values may end early (a line with only the count).
    public int[] IntsLine(string key) { Key(key); var a = Ints(); return a; }
    public bool[] BoolsLine(string key) { Key(key); var a = Bools(); return a; }
  }

  static class Text {
    static string B(bool b) { return b ? "1" : "0"; }
    static string Ints(int[] a) { var sb = new StringBuilder(a.Length.ToString()); foreach (int v in a) sb.Append(' ').Append(v); return sb.ToString(); }
    static string Bools(bool[] a) { var sb = new StringBuilder(a.Length.ToString()); foreach (bool v in a) sb.Append(' ').Append(B(v)); return sb.ToString(); }
    static string Str(string s) {
      if (s == null) return "-";
      var sb = new StringBuilder("x");
      foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
      return sb.ToString();
    }

    public static List<ISavable> Parse(TextReader r) {
      var t = new Tokens(r);
      var up = new UpgradeSaveData();
      up.currentUpgradeLevel = t.IntsLine("upgrade.currentUpgradeLevel");
      var cu = new CustomizationSaveData();
      t.Key("customization.firstLaunch"); cu.firstLaunch = t.Bool();
      t.Key("customization.showTutorial"); cu.showTutorial = t.Bool();
      t.Key("customization.cameraIndex"); cu.cameraIndex = t.Int();
      t.Key("customization.animals");
      cu.animals = new CustomizationSaveData.SaveAnimal[t.Int()];
      for (int i = 0; i < cu.animals.Length; i++) {
        t.Key("animal");
        bool pa = t.Bool(), ba = t.Bool();
        bool[] ps = t.Bools(), bs = t.Bools();
        t.EndLine();
        cu.animals[i] = new CustomizationSaveData.SaveAnimal(pa, ba, ps, bs);
      }
      t.Key("customization.phenotype");
      var pv = new int[21];
      for (int i = 0; i < 21; i++) pv[i] = t.Int();
      cu.phenotype = new CustomizationData.Phenotype();
      cu.phenotype.SetValues(pv);
      t.Key("customization.skinCurrentIndex"); cu.skinCurrentIndex = t.Int();
      t.Key("customization.animalCurrentIndex"); cu.animalCurrentIndex = t.Int();
      var lv = new LevelSaveData();
      lv.startedLevels = t.IntsLine("level.startedLevels");
      var mo = new MoneySaveData();
      t.Key("money.gold"); mo.gold = t.Int();
      t.Key("money.food"); mo.food = t.Int();
      var sk = new SkillSaveData();
      sk.characters = new List<SkillData.CharacterSkills>();
      t.Key("skill.characters");
      int nc = t.Int();
      for (int i = 0; i < nc; i++) {
        t.Key("character");
        var c = new SkillData.CharacterSkills();
        c.name = t.Str();
        c.skillPointsAvailable = t.Int(); c.skillLifePoints = t.Int(); c.skillEnergyPoints = t.Int();
        c.skillAttackPoints = t.Int(); c.level = t.Int(); c.currentXp = t.Int();
        c.charType = (SkillData.CharType)t.Int(); c.gender = (SkillData.Gender)t.Int();
        c.avatarNum = t.Int(); c.breedNum = t.Int();
        t.EndLine();
        sk.characters.Add(c);
      }
      var ho = new HomeSaveData();
      t.Key("home.homeTutorialFinished"); ho.homeTutorialFinished = t.Bool();
      ho.boughtImprovements = t.BoolsLine("home.boughtImprovements");
      var ac = new AchievementSaveData();
      t.Key("achievement.achievementTutorFinished"); ac.achievementTutorFinished = t.Bool();
      t.Key("achievement.achieveSavings");
      ac.achieveSavings = new AchievementSaveData.AchieveSave[t.Int()];
      for (int i = 0; i < ac.achieveSavings.Length; i++) {
        t.Key("achieve");
        bool a = t.Bool(); int v = t.Int(); bool c = t.Bool();
        t.EndLine();
        ac.achieveSavings[i] = new AchievementSaveData.AchieveSave(a, v, c);
      }
      var list = new List<ISavable>();
      list.Add(up); list.Add(cu); list.Add(lv); list.Add(mo); list.Add(sk); list.Add(ho); list.Add(ac);
      return list;
    }

    public static void Print(List<ISavable> list, TextWriter w) {
      if (list.Count != 7) throw new FormatException("root list holds " + list.Count + " records");
      var up = (UpgradeSaveData)list[0];
      var cu = (CustomizationSaveData)list[1];
      var lv = (LevelSaveData)list[2];
      var mo = (MoneySaveData)list[3];
      var sk = (SkillSaveData)list[4];
      var ho = (HomeSaveData)list[5];
      var ac = (AchievementSaveData)list[6];
      w.WriteLine("upgrade.currentUpgradeLevel " + Ints(up.currentUpgradeLevel));
      w.WriteLine("customization.firstLaunch " + B(cu.firstLaunch));
      w.WriteLine("customization.showTutorial " + B(cu.showTutorial));
      w.WriteLine("customization.cameraIndex " + cu.cameraIndex);
      w.WriteLine("customization.animals " + cu.animals.Length);
      foreach (var a in cu.animals)
        w.WriteLine("animal " + B(a.playerBoughtAnimal) + " " + B(a.babyBoughtAnimal) + " " + Bools(a.playerBoughtSkin) + " " + Bools(a.babyBoughtSkin));
      w.WriteLine("customization.phenotype " + string.Join(" ", Array.ConvertAll(cu.phenotype.Values(), x => x.ToString())));
      w.WriteLine("customization.skinCurrentIndex " + cu.skinCurrentIndex);
      w.WriteLine("customization.animalCurrentIndex " + cu.animalCurrentIndex);
      w.WriteLine("level.startedLevels " + Ints(lv.startedLevels));
      w.WriteLine("money.gold " + mo.gold);
      w.WriteLine("money.food " + mo.food);
      w.WriteLine("skill.characters " + sk.characters.Count);
      foreach (var c in sk.characters)
        w.WriteLine("character " + Str(c.name) + " " + c.skillPointsAvailable + " " + c.skillLifePoints + " " + c.skillEnergyPoints + " " +
                    c.skillAttackPoints + " " + c.level + " " + c.currentXp + " " + (int)c.charType + " " + (int)c.gender + " " +
                    c.avatarNum + " " + c.breedNum);
      w.WriteLine("home.homeTutorialFinished " + B(ho.homeTutorialFinished));
      w.WriteLine("home.boughtImprovements " + Bools(ho.boughtImprovements));
      w.WriteLine("achievement.achievementTutorFinished " + B(ac.achievementTutorFinished));
      w.WriteLine("achievement.achieveSavings " + ac.achieveSavings.Length);
      foreach (var a in ac.achieveSavings)
        w.WriteLine("achieve " + B(a.acquired) + " " + a.value + " " + B(a.completed));
    }
  }

  static class Program {
    static int Main(string[] args) {
      try {
        if (args.Length == 2 && args[0] == "write") {
          var list = Text.Parse(Console.In);
          using (var f = File.Create(args[1])) new BinaryFormatter().Serialize(f, list);
          return 0;
        }
        if (args.Length == 2 && args[0] == "dump") {
          var bf = new BinaryFormatter();
          bf.Binder = new AnyLibraryBinder();
          List<ISavable> list;
          using (var f = File.OpenRead(args[1])) list = (List<ISavable>)bf.Deserialize(f);
          var w = new StreamWriter(Console.OpenStandardOutput());
          w.NewLine = "\n";
          Text.Print(list, w);
          w.Flush();
          return 0;
        }
        if (args.Length == 3 && args[0] == "bench") {
          List<ISavable> list;
          using (var r = File.OpenText(args[1])) list = Text.Parse(r);
          int n = int.Parse(args[2]);
          var bf = new BinaryFormatter();
          var ms = new MemoryStream();
          for (int i = 0; i < n / 10 + 1; i++) { ms.SetLength(0); bf.Serialize(ms, list); }  // warm-up
          var sw = Stopwatch.StartNew();
          for (int i = 0; i < n; i++) { ms.SetLength(0); bf.Serialize(ms, list); }
          double save = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
          byte[] bytes = ms.ToArray();
          for (int i = 0; i < n / 10 + 1; i++) bf.Deserialize(new MemoryStream(bytes));
          sw = Stopwatch.StartNew();
          for (int i = 0; i < n; i++) bf.Deserialize(new MemoryStream(bytes));
          double load = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
          Console.WriteLine("save_us " + save.ToString("F3", System.Globalization.CultureInfo.InvariantCulture));
          Console.WriteLine("load_us " + load.ToString("F3", System.Globalization.CultureInfo.InvariantCulture));
          Console.WriteLine("bytes " + bytes.Length);
          return 0;
        }
        Console.Error.WriteLine("usage: Thornquill.exe write OUT.dat < values | dump IN.dat | bench VALUES ITERATIONS");
        return 2;
      } catch (Exception e) {
        Console.Error.WriteLine("peer: " + e.GetType().Name + ": " + e.Message);
        return 1;
      }
    }
  }
}
