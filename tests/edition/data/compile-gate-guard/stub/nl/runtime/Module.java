// A stub that breaks every rule of the compile gate's guard: an instance
// field, a method the produced program declares itself, and (Top.java) a
// package above the produced one.
package nl.runtime;

public class Module {
    public int counter;

    public void printTotals() {}
}
