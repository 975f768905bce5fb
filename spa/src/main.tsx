import { createRoot } from 'react-dom/client';
import './styles.css';

function App() {
  return (
    <main className="vt-boot">
      <h1>Vantrel</h1>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(<App />);
