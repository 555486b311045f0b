// Counter.java - counts words read from standard input
import java.util.Map;
import java.util.TreeMap;
import java.util.Scanner;

public class Counter {
private final Map<String, Integer> counts = new TreeMap<>();

    public void add(String word) {
  counts.merge(word, 1, Integer::sum);
        }

  public static void main(String[] args) {
Counter counter = new Counter();
      try (Scanner in = new Scanner(System.in)) {
    while (in.hasNext()) {
  counter.add(in.next());
        }
}
    for (Map.Entry<String, Integer> e : counter.counts.entrySet()) {
            System.out.println(e.getKey() + ": " + e.getValue());
  }
    }
}
