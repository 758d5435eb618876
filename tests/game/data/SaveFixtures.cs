// Test helper run under mono: writes the save records the C++ tests also build, and prints
// any save file in the canonical text form those tests compare against.
//   mono SaveFixtures.exe write CASE OUT     mono SaveFixtures.exe dump IN
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class ArenaData100 {
    public int rankArena;
    public int avatarArena;
    public string nameArena;
    public int monster1Arena;
    public int monster2Arena;
    public int monster3Arena;
    public int monster4Arena;
    public int monster5Arena;
    public int pointArena;
}

[Serializable]
public class SaveGame {
    public int[] arrayIDMonster;
    public int[] arrayLvUnlock;
    public List<int> IDOfCaughtMonster;
    public float[] glovesStatus;
    public bool[] collectionRewardStatus;
    public ArenaData100[] arenaData100s;
}

public static class SaveFixtures {
    static readonly string[] Names = { "Zoé", "D'Arcy", "Ñandú Pérez", "Frost42", null, "Łukasz", "", "Zoé" };

    static ArenaData100[] Arena(int count) {
        var a = new ArenaData100[count];
        for (int i = 0; i < count; i++) {
            a[i] = new ArenaData100 {
                rankArena = i + 1, avatarArena = (i * 37) % 210 + 1, nameArena = Names[i % Names.Length],
                monster1Arena = 201 + i % 10, monster2Arena = -1, monster3Arena = i == 5 ? int.MinValue : 150 + i % 50,
                monster4Arena = 0, monster5Arena = -2 - i, pointArena = 3500 - i * 10 };
        }
        return a;
    }

    static SaveGame Build(string name) {
        var s = new SaveGame();
        switch (name) {
            case "empty": break;
            case "bar":
                s.arrayIDMonster = new int[] { 0, 12, -1, 105, 207 };
                s.arrayLvUnlock = new int[] { 0, 0, 5, 10, 25 };
                break;
            case "collection":
                s.IDOfCaughtMonster = new List<int>();
                foreach (int id in new int[] { 1, 5, 207, -4, int.MaxValue }) s.IDOfCaughtMonster.Add(id);
                break;
            case "emptylist":
                s.IDOfCaughtMonster = new List<int>();
                break;
            case "gloves":
                s.glovesStatus = new float[] { 2.1f, 0f, 0f, 2.5f, 2.5f, 0.3f, 0f, 0f, 0f, 2.5f, -0.0f, 1e-7f, float.MaxValue };
                break;
            case "rewards":
                s.collectionRewardStatus = new bool[] { true, true, true, false, true, true, true, true, true };
                break;
            case "arena":
                s.arenaData100s = Arena(100);
                break;
            case "full":
                s.arrayIDMonster = new int[] { 0, 3 };
                s.arrayLvUnlock = new int[0];
                s.IDOfCaughtMonster = new List<int>();
                s.IDOfCaughtMonster.Add(3);
                s.glovesStatus = new float[] { 2.0f };
                s.collectionRewardStatus = new bool[0];
                s.arenaData100s = Arena(3);
                break;
            default: throw new ArgumentException("unknown case " + name);
        }
        return s;
    }

    static string Ints(int[] a) {
        if (a == null) return "null";
        var sb = new StringBuilder("[");
        for (int i = 0; i < a.Length; i++) sb.Append(i > 0 ? "," : "").Append(a[i]);
        return sb.Append("]").ToString();
    }

    static string Hex(string s) {
        if (s == null) return "null";
        var sb = new StringBuilder("x");
        foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
        return sb.ToString();
    }

    static string Canonical(SaveGame s) {
        var sb = new StringBuilder();
        sb.Append("arrayIDMonster ").Append(Ints(s.arrayIDMonster)).Append("\n");
        sb.Append("arrayLvUnlock ").Append(Ints(s.arrayLvUnlock)).Append("\n");
        if (s.IDOfCaughtMonster == null) sb.Append("IDOfCaughtMonster null\n");
        else {
            var flags = BindingFlags.NonPublic | BindingFlags.Instance;
            var items = (int[])typeof(List<int>).GetField("_items", flags).GetValue(s.IDOfCaughtMonster);
            int version = (int)typeof(List<int>).GetField("_version", flags).GetValue(s.IDOfCaughtMonster);
            sb.Append("IDOfCaughtMonster items=").Append(Ints(items)).Append(" size=").Append(s.IDOfCaughtMonster.Count)
              .Append(" version=").Append(version).Append("\n");
        }
        if (s.glovesStatus == null) sb.Append("glovesStatus null\n");
        else {
            sb.Append("glovesStatus [");
            for (int i = 0; i < s.glovesStatus.Length; i++)
                sb.Append(i > 0 ? "," : "").Append(BitConverter.ToUInt32(BitConverter.GetBytes(s.glovesStatus[i]), 0).ToString("x8"));
            sb.Append("]\n");
        }
        if (s.collectionRewardStatus == null) sb.Append("collectionRewardStatus null\n");
        else {
            sb.Append("collectionRewardStatus [");
            for (int i = 0; i < s.collectionRewardStatus.Length; i++) sb.Append(i > 0 ? "," : "").Append(s.collectionRewardStatus[i] ? 1 : 0);
            sb.Append("]\n");
        }
        if (s.arenaData100s == null) sb.Append("arenaData100s null\n");
        else {
            sb.Append("arenaData100s ").Append(s.arenaData100s.Length).Append("\n");
            foreach (var r in s.arenaData100s) {
                if (r == null) { sb.Append("  null\n"); continue; }
                sb.Append("  ").Append(r.rankArena).Append(" ").Append(r.avatarArena).Append(" ").Append(Hex(r.nameArena))
                  .Append(" ").Append(r.monster1Arena).Append(" ").Append(r.monster2Arena).Append(" ").Append(r.monster3Arena)
                  .Append(" ").Append(r.monster4Arena).Append(" ").Append(r.monster5Arena).Append(" ").Append(r.pointArena).Append("\n");
            }
        }
        return sb.ToString();
    }

    public static int Main(string[] args) {
        var f = new BinaryFormatter();
        if (args.Length == 3 && args[0] == "write") {
            using (var fs = File.Create(args[2])) f.Serialize(fs, Build(args[1]));
            return 0;
        }
        if (args.Length == 2 && args[0] == "dump") {
            object o;
            using (var fs = File.OpenRead(args[1])) o = f.Deserialize(fs);
            var s = o as SaveGame;
            if (s == null) { Console.Error.WriteLine("not a SaveGame"); return 1; }
            Console.Out.Write(Canonical(s));
            return 0;
        }
        Console.Error.WriteLine("usage: write CASE OUT | dump IN");
        return 2;
    }
}
