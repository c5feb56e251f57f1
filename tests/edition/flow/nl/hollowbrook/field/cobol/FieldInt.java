package nl.hollowbrook.field.cobol;

/** An unsigned numeric item of up to nine digits. */
public class FieldInt {
   private final int digits;
   private int value;

   public FieldInt(int digits, int value) {
      this.digits = digits;
      this.value = value;
   }

   public int get() { return value; }
   public void set(int number) { value = number % (int) Math.pow(10, digits); }
   public void mset(int number) { set(number); }
   public void add(int number) { set(value + number); }
   public void subtract(int number) { set(value - number); }
   public void add(FieldInt other) { add(other.get()); }
   public void subtract(FieldInt other) { subtract(other.get()); }

   /** As DISPLAY shows it: every digit, leading zeros included. */
   @Override
   public String toString() { return String.format("%0" + digits + "d", value); }
}
